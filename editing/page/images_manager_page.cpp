// The "Images manager" page: its layout and the wiring of tools, buttons and editor.
// The commands themselves are in images_manager_commands.cpp.
#include "editing/page/images_manager_page.h"

#include "shell/captured_strip.h"
#include "shell/job_runner.h"

#include "editing/page/colour_tools.h"
#include "editing/page/crop_tool.h"
#include "editing/page/frame_editor.h"
#include "editing/page/geometry_tools.h"
#include "editing/page/resample_tool.h"

#include "editing/page/session_access.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

namespace {

// The hint becomes the tool button's tooltip and the undo label. The page caption is both the
// button text and the tab title.
struct ToolInfo {
    const char* hint;  // the button's hint
    const char* page;  // the caption of its page's tab
};
// The order must match EditTool and the pages_ list in buildToolPages, because one index serves as
// button id, tab index and page slot.
constexpr ToolInfo kTools[kEditToolCount] = {
    {"Resample", "Resample"},
    {"Crop", "Crop"},
    {"Rotate", "Rotate"},
    {"Flip", "Flip"},
    {"Color", "Color"},
    {"Contrast", "Contrast"},
    {"Brightness", "Brightness"},
    {"Red/Green/Blue", "RGB"},
    {"Hue/Saturation/Value", "HSV"},
    {"Hue/Saturation/Luminosity", "HSL"},
};

// These are the percents offered by the zoom box, and each one is stored as its item data.
constexpr int kZoomPercents[] = {25, 50, 100, 200, 400, 800, 1600};
// Index 2 is 100%, the same zoom the editor starts with.
constexpr int kDefaultZoomIndex = 2;

} // namespace

ImagesManagerPage::ImagesManagerPage(AppContext& context, QWidget* parent) : Page(parent), ctx_(context) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    // The tool buttons, the page control of the tools under them with the commands
    // beside it, and the editor view below.
    auto* buttons = new QWidget(this);
    buildToolButtons(buttons);
    column->addWidget(buttons);
    auto* top = new QHBoxLayout;

    toolPages_ = new QTabWidget(this);
    // The tabs sit under the tool pages.
    toolPages_->setTabPosition(QTabWidget::South);
    buildToolPages();
    top->addWidget(toolPages_, 1);

    auto* actions = new QVBoxLayout;
    btnUndo_ = new QPushButton(tr("Undo"), this);
    btnUndo_->setObjectName(QStringLiteral("undoButton"));
    btnUndo_->setToolTip(tr("Undo"));
    btnApply_ = new QPushButton(tr("Apply"), this);
    btnApply_->setToolTip(tr("Apply changes for current image"));
    btnApplyAll_ = new QPushButton(tr("Apply all"), this);
    btnApplyAll_->setToolTip(tr("Apply changes for all images"));
    zoom_ = new QComboBox(this);
    zoom_->setObjectName(QStringLiteral("frameZoom"));
    zoom_->setToolTip(tr("Changes the zoom level"));
    for (int z : kZoomPercents) zoom_->addItem(QStringLiteral(" %1%").arg(z), z);
    // The starting index is set before the connection to zoomChosen is made, so start-up raises no
    // zoom command.
    zoom_->setCurrentIndex(kDefaultZoomIndex);
    for (QWidget* w : {static_cast<QWidget*>(btnUndo_), static_cast<QWidget*>(btnApply_),
                       static_cast<QWidget*>(btnApplyAll_), static_cast<QWidget*>(zoom_)})
        actions->addWidget(w);
    actions->addStretch(1);
    top->addLayout(actions);
    column->addLayout(top);

    editor_ = new FrameEditor(this);
    column->addWidget(editor_, 1);

    // Start-up: black and white handles of 3 pixels; only the "Crop" page shows; no Undo.
    editor_->setSelectionHandles(3, Qt::black, Qt::white);
    setUndoAvailable(false);
    // Called after the buttons and pages exist, because it checks a button, hides the other tabs
    // and turns on mouse selection for Crop.
    selectTool(EditTool::Crop);

    connect(btnUndo_, &QPushButton::clicked, this, &ImagesManagerPage::undo);
    connect(btnApply_, &QPushButton::clicked, this, &ImagesManagerPage::apply);
    connect(btnApplyAll_, &QPushButton::clicked, this, &ImagesManagerPage::applyAll);
    // While a job reads or writes the captured frames, no edit is applied to them.
    connect(&ctx_.strip, &CapturedStrip::framesInUseChanged, this, [this](bool inUse) { btnApply_->setEnabled(!inUse); });
    // Apply all is disabled while any job runs, a wider condition than the one used for Apply.
    connect(&ctx_.jobs, &JobRunner::busyChanged, this, [this](bool busy) { btnApplyAll_->setEnabled(!busy); });
    connect(zoom_, &QComboBox::currentIndexChanged, this, &ImagesManagerPage::zoomChosen);
    connect(editor_, &FrameEditor::mouseMoved, this, &ImagesManagerPage::editorMouseMoved);
}

ImagesManagerPage::~ImagesManagerPage() = default;

void ImagesManagerPage::buildToolButtons(QWidget* host) {
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    toolGroup_ = new QButtonGroup(this);
    // Exclusive, so checking one tool unchecks the previous one.
    toolGroup_->setExclusive(true);
    for (int i = 0; i < kEditToolCount; ++i) {
        auto* b = new QToolButton(host);
        b->setText(QString::fromLatin1(kTools[i].page));
        b->setToolTip(QString::fromLatin1(kTools[i].hint));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        toolGroup_->addButton(b, i);
        toolButtons_[std::size_t(i)] = b;
        row->addWidget(b);
    }
    // idClicked comes only from clicks. The programmatic setChecked in selectTool does not call
    // selectTool again.
    connect(toolGroup_, &QButtonGroup::idClicked, this, [this](int id) { selectTool(EditTool(id)); });
}

void ImagesManagerPage::buildToolPages() {
    resample_ = new ResampleTool(ctx_.state, toolPages_);
    crop_ = new CropTool(toolPages_);
    rotate_ = new RotateTool(toolPages_);
    flip_ = new FlipTool(toolPages_);
    color_ = new ColorTool(toolPages_);
    // The order must follow kTools, because tab i and button i both refer to pages_[i].
    pages_ = {resample_, crop_, rotate_, flip_, color_, MakeContrastTool(toolPages_), MakeBrightnessTool(toolPages_),
              MakeRgbTool(toolPages_), MakeHsvTool(toolPages_), MakeHslTool(toolPages_)};
    for (int i = 0; i < kEditToolCount; ++i) {
        toolPages_->addTab(pages_[std::size_t(i)], QString::fromLatin1(kTools[i].page));
        // Resample and Crop never raise Changed: they preview through "Use".
        ToolPage* page = pages_[std::size_t(i)];
        // Each connection captures its own page, so a change on one page previews that page only.
        connect(page, &ToolPage::changed, this, [this, page] { preview(page); });
    }
    connect(resample_, &ResampleTool::useClicked, this, &ImagesManagerPage::resampleUse);
    connect(crop_, &CropTool::useClicked, this, &ImagesManagerPage::cropUse);
    connect(crop_, &CropTool::stepped, this, &ImagesManagerPage::cropStepped);
    // Every change of the Crop values is written to the session state.
    connect(crop_, &CropTool::valuesChanged, this, [this] {
        page_state::SetEditorCrop(ctx_.state, crop_->offsetX(), crop_->offsetY(), crop_->cropWidth(),
                                  crop_->cropHeight());
    });
}

NumberTool* ImagesManagerPage::numberTool(EditTool tool) const {
    // qobject_cast gives nullptr for the tools that are not number tools, such as Crop.
    return qobject_cast<NumberTool*>(pages_[std::size_t(tool)]);
}

// Undo's availability lives only in the button's enabled state.
bool ImagesManagerPage::undoAvailable() const { return btnUndo_->isEnabled(); }

void ImagesManagerPage::setUndoAvailable(bool on) { btnUndo_->setEnabled(on); }

} // namespace kv
