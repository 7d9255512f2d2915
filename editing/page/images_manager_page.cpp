// The "Images manager" page: its layout and the wiring of tools, buttons and editor.
// The commands themselves are in images_manager_commands.cpp.
#include "editing/page/images_manager_page.h"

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

struct ToolInfo {
    const char* hint;  // the button's hint
    const char* page;  // the caption of its page's tab
};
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

constexpr int kZoomPercents[] = {25, 50, 100, 200, 400, 800, 1600};
constexpr int kDefaultZoomIndex = 2;

} // namespace

ImagesManagerPage::ImagesManagerPage(AppContext& context, QWidget* parent) : TPage(parent), ctx_(context) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    // The tool buttons, the page control of the tools under them with the commands
    // beside it, and the editor view below.
    auto* buttons = new QWidget(this);
    BuildToolButtons(buttons);
    column->addWidget(buttons);
    auto* top = new QHBoxLayout;

    toolPages_ = new QTabWidget(this);
    toolPages_->setTabPosition(QTabWidget::South);
    BuildToolPages();
    top->addWidget(toolPages_, 1);

    auto* actions = new QVBoxLayout;
    btnUndo_ = new QPushButton(QStringLiteral("Undo"), this);
    btnUndo_->setObjectName(QStringLiteral("btnUndo"));
    btnUndo_->setToolTip(QStringLiteral("Undo"));
    btnApply_ = new QPushButton(QStringLiteral("Apply"), this);
    btnApply_->setToolTip(QStringLiteral("Apply changes for current image"));
    btnApplyAll_ = new QPushButton(QStringLiteral("Apply all"), this);
    btnApplyAll_->setToolTip(QStringLiteral("Apply changes for all images"));
    zoom_ = new QComboBox(this);
    zoom_->setObjectName(QStringLiteral("FrameZoom"));
    zoom_->setToolTip(QStringLiteral("Changes the zoom level"));
    for (int z : kZoomPercents) zoom_->addItem(QStringLiteral(" %1%").arg(z), z);
    zoom_->setCurrentIndex(kDefaultZoomIndex);
    for (QWidget* w : {static_cast<QWidget*>(btnUndo_), static_cast<QWidget*>(btnApply_),
                       static_cast<QWidget*>(btnApplyAll_), static_cast<QWidget*>(zoom_)})
        actions->addWidget(w);
    actions->addStretch(1);
    top->addLayout(actions);
    column->addLayout(top);

    editor_ = new TFrameEditor(this);
    column->addWidget(editor_, 1);

    // Start-up: black and white handles of 3 pixels; only the "Crop" page shows; no Undo.
    editor_->SetSelectionHandles(3, Qt::black, Qt::white);
    SetUndoAvailable(false);
    SelectTool(EditTool::Crop);

    connect(btnUndo_, &QPushButton::clicked, this, &ImagesManagerPage::UndoClick);
    connect(btnApply_, &QPushButton::clicked, this, &ImagesManagerPage::ApplyClick);
    connect(btnApplyAll_, &QPushButton::clicked, this, &ImagesManagerPage::ApplyAllClick);
    connect(zoom_, &QComboBox::currentIndexChanged, this, &ImagesManagerPage::ZoomChosen);
    connect(editor_, &TFrameEditor::MouseMoved, this, &ImagesManagerPage::EditorMouseMoved);
}

ImagesManagerPage::~ImagesManagerPage() = default;

void ImagesManagerPage::BuildToolButtons(QWidget* host) {
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    toolGroup_ = new QButtonGroup(this);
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
    connect(toolGroup_, &QButtonGroup::idClicked, this, [this](int id) { SelectTool(EditTool(id)); });
}

void ImagesManagerPage::BuildToolPages() {
    resample_ = new TResampleTool(ctx_.state, toolPages_);
    crop_ = new TCropTool(toolPages_);
    rotate_ = new TRotateTool(toolPages_);
    flip_ = new TFlipTool(toolPages_);
    color_ = new TColorTool(toolPages_);
    pages_ = {resample_, crop_, rotate_, flip_, color_, MakeContrastTool(toolPages_), MakeBrightnessTool(toolPages_),
              MakeRgbTool(toolPages_), MakeHsvTool(toolPages_), MakeHslTool(toolPages_)};
    for (int i = 0; i < kEditToolCount; ++i) {
        toolPages_->addTab(pages_[std::size_t(i)], QString::fromLatin1(kTools[i].page));
        // Resample and Crop never raise Changed: they preview through "Use".
        TToolPage* page = pages_[std::size_t(i)];
        connect(page, &TToolPage::Changed, this, [this, page] { Preview(page); });
    }
    connect(resample_, &TResampleTool::UseClicked, this, &ImagesManagerPage::ResampleUse);
    connect(crop_, &TCropTool::UseClicked, this, &ImagesManagerPage::CropUse);
    connect(crop_, &TCropTool::Stepped, this, &ImagesManagerPage::CropStepped);
    connect(crop_, &TCropTool::ValuesChanged, this, [this] {
        page_state::SetEditorCrop(ctx_.state, crop_->OffsetX(), crop_->OffsetY(), crop_->CropWidth(),
                                  crop_->CropHeight());
    });
}

TNumberTool* ImagesManagerPage::NumberTool(EditTool tool) const {
    return qobject_cast<TNumberTool*>(pages_[std::size_t(tool)]);
}

bool ImagesManagerPage::UndoAvailable() const { return btnUndo_->isEnabled(); }

void ImagesManagerPage::SetUndoAvailable(bool on) { btnUndo_->setEnabled(on); }

} // namespace kv
