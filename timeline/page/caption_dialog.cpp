/*
 * A caption dialog whose widgets are read back into a CaptionRequest by request(); every edit
 * signal goes to refresh(), which draws that request onto a copy of the sample (or builds a title
 * frame), scales it into the fixed-size preview label and tells CaptionPreview the scale and
 * offset used, so a press maps back to picture pixels. The two colours are not held by any widget:
 * textColor_ and background_ live in the dialog and change only through chooseColor. setRequest
 * loads a request with the widgets' signals blocked, then refreshes once.
 */
#include "timeline/page/caption_dialog.h"

#include "shell/thumbnail_view.h"
#include "shell/user_prompts.h"
#include "timeline/timed_frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kv {

namespace {

// A button showing its colour as its face.
void PaintSwatch(QPushButton* button, Rgb colour) {
    // The style sheet gives the button's face the colour; the three arg calls fill %1, %2 and %3
    // in red, green, blue order.
    button->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);")
                              .arg(RedOf(colour))
                              .arg(GreenOf(colour))
                              .arg(BlueOf(colour)));
}

} // namespace

void CaptionPreview::mousePressEvent(QMouseEvent* event) {
    // Undoes what refresh did to the picture: take off the offset of the centred pixmap, then
    // divide by the scale. A 720x480 sample has scale 0.5 and offset (0,0), so a press at (100,50)
    // gives (200,100). A 320x240 sample has scale 1 and offset (20,0), so a press at (30,10) gives
    // (10,10). Presses beside the pixmap give points off the picture, and the x and y spin boxes
    // clamp them to their ranges.
    const QPointF p = (event->position() - QPointF(origin_)) / scale_;
    emit pointChosen(QPoint(int(p.x()), int(p.y())));
}

void CaptionPreview::mouseMoveEvent(QMouseEvent* event) {
    // While the left button is held, each move is handled as a new press, so the caption follows
    // the pointer.
    if (event->buttons() & Qt::LeftButton) mousePressEvent(event);
}

CaptionDialog::CaptionDialog(UserPrompts& prompts, const Raster& sample, QWidget* parent)
    : QDialog(parent), prompts_(prompts), sample_(sample) {
    setObjectName(QStringLiteral("captionDialog"));
    setWindowTitle(tr("Caption"));
    // With no sample, a blank 320x240 Bgr24 raster is used, so the size default and the preview
    // scale always have a nonzero picture to work from.
    if (sample_.empty()) sample_ = Raster(320, 240, PixelFormat::Bgr24);

    // Gives a widget one text as its accessible name and tooltip, and an object name by which it
    // can be found.
    auto named = [](QWidget* w, const char* objectName, const QString& accessible) {
        w->setObjectName(QLatin1String(objectName));
        w->setAccessibleName(accessible);
        w->setToolTip(accessible);
        return w;
    };
    text_ = new QLineEdit(this);
    named(text_, "captionText", tr("Caption text"));
    font_ = new QFontComboBox(this);
    named(font_, "captionFont", tr("Font"));
    font_->setCurrentFont(QFont(CaptionStyle().fontFamily));
    size_ = new QSpinBox(this);
    named(size_, "captionSize", tr("Font size in pixels"));
    size_->setRange(kMinCaptionSize, kMaxCaptionSize);
    // The default size is a tenth of the sample's height, but at least 12: a 240-pixel frame gives
    // 24, a 100-pixel frame gives 12.
    size_->setValue(std::clamp(sample_.height() / 10, 12, kMaxCaptionSize));
    color_ = new QPushButton(this);
    named(color_, "captionColor", tr("Text colour"));
    outline_ = new QCheckBox(tr("Outline"), this);
    named(outline_, "captionOutline", tr("Outline"));
    outline_->setChecked(true);
    position_ = new QComboBox(this);
    named(position_, "captionPosition", tr("Position"));
    // The items follow the order of CaptionPosition's enumerators, so a combo index equals
    // int(position); request() and setRequest cast between the two, and reordering either one
    // breaks that mapping.
    position_->addItems({tr("Top"), tr("Centre"), tr("Bottom"), tr("At a point")});
    position_->setCurrentIndex(int(CaptionPosition::Bottom));
    x_ = new QSpinBox(this);
    named(x_, "captionX", tr("Horizontal position"));
    y_ = new QSpinBox(this);
    named(y_, "captionY", tr("Vertical position"));
    // The centre may lie up to kMaxCaptionSize pixels beyond any edge, so text can be placed
    // partly off the picture.
    x_->setRange(-kMaxCaptionSize, sample_.width() + kMaxCaptionSize);
    y_->setRange(-kMaxCaptionSize, sample_.height() + kMaxCaptionSize);
    x_->setValue(sample_.width() / 2);
    y_->setValue(sample_.height() / 2);
    title_ = new QCheckBox(tr("As a title frame"), this);
    named(title_, "captionTitleFrame", tr("As a title frame"));
    backgroundButton_ = new QPushButton(this);
    named(backgroundButton_, "captionBackground", tr("Title frame background colour"));
    delay_ = new QSpinBox(this);
    named(delay_, "captionDelay", tr("Title frame delay in milliseconds"));
    delay_->setRange(kMinFrameDelayMs, kMaxFrameDelayMs);
    delay_->setSingleStep(100);
    delay_->setValue(CaptionRequest().delayMs);
    delay_->setSuffix(tr(" ms"));
    previewLabel_ = new CaptionPreview(this);
    named(previewLabel_, "captionPreview", tr("Preview: press or drag to place the caption"));
    // refresh computes the scale from kPreviewWidth and kPreviewHeight, so the label must keep
    // exactly this size for presses to map correctly.
    previewLabel_->setFixedSize(kPreviewWidth, kPreviewHeight);
    previewLabel_->setAlignment(Qt::AlignCenter);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("captionButtons"));

    auto* place = new QHBoxLayout;
    place->addWidget(position_);
    place->addWidget(x_);
    place->addWidget(y_);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(title_);
    titleRow->addWidget(backgroundButton_);
    titleRow->addWidget(delay_);
    auto* form = new QFormLayout;
    form->addRow(tr("Text:"), text_);
    form->addRow(tr("Font:"), font_);
    form->addRow(tr("Size:"), size_);
    form->addRow(tr("Colour:"), color_);
    form->addRow(QString(), outline_);
    form->addRow(tr("Position:"), place);
    form->addRow(QString(), titleRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(previewLabel_, 0, Qt::AlignHCenter);
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Colours go through chooseColor, which asks through prompts_ and refreshes only when a colour
    // was chosen.
    connect(color_, &QPushButton::clicked, this, [this] { chooseColor(textColor_, color_); });
    connect(backgroundButton_, &QPushButton::clicked, this, [this] { chooseColor(background_, backgroundButton_); });
    connect(text_, &QLineEdit::textChanged, this, &CaptionDialog::refresh);
    connect(font_, &QFontComboBox::currentFontChanged, this, &CaptionDialog::refresh);
    connect(size_, &QSpinBox::valueChanged, this, &CaptionDialog::refresh);
    connect(outline_, &QCheckBox::toggled, this, &CaptionDialog::refresh);
    connect(position_, &QComboBox::currentIndexChanged, this, &CaptionDialog::refresh);
    connect(x_, &QSpinBox::valueChanged, this, &CaptionDialog::refresh);
    connect(y_, &QSpinBox::valueChanged, this, &CaptionDialog::refresh);
    connect(title_, &QCheckBox::toggled, this, &CaptionDialog::refresh);
    connect(delay_, &QSpinBox::valueChanged, this, &CaptionDialog::refresh);
    connect(previewLabel_, &CaptionPreview::pointChosen, this, [this](QPoint p) {
        // The blockers stop the two setValue calls from refreshing one at a time with a half-set
        // point.
        const QSignalBlocker bx(x_), by(y_);
        x_->setValue(p.x());
        y_->setValue(p.y());
        position_->setCurrentIndex(int(CaptionPosition::Point)); // refreshes
        // If Point was already chosen, the index does not change and no signal fires, so this call
        // makes sure the preview is drawn for the new point.
        refresh();
    });
    refresh();
}

QPushButton* CaptionDialog::okButton() const { return buttons_->button(QDialogButtonBox::Ok); }

// Every field comes from the widgets except the two colours, which come from the dialog's members;
// x and y are recorded even when the position is not Point.
CaptionRequest CaptionDialog::request() const {
    CaptionRequest r;
    r.style.text = text_->text();
    r.style.fontFamily = font_->currentFont().family();
    r.style.sizePx = size_->value();
    r.style.color = textColor_;
    r.style.outline = outline_->isChecked();
    // The outline colour is always derived from the text colour, never picked by the user: white
    // text (luma 255) gets black, and text of (0,0,80) has luma 80*114/1000 = 9, below 96, so it
    // gets white.
    r.style.outlineColor = OutlineFor(textColor_);
    r.style.position = CaptionPosition(position_->currentIndex());
    r.style.x = x_->value();
    r.style.y = y_->value();
    r.titleFrame = title_->isChecked();
    r.background = background_;
    r.delayMs = delay_->value();
    return r;
}

void CaptionDialog::setRequest(const CaptionRequest& r) {
    // All editable widgets stay silent while the request is loaded, so refresh runs once with the
    // full request rather than once per field. The blockers are released at the end of the
    // function. The request's outlineColor is not loaded, because request() derives it again.
    const QSignalBlocker blockers[] = {QSignalBlocker(text_), QSignalBlocker(font_), QSignalBlocker(size_),
                                       QSignalBlocker(outline_), QSignalBlocker(position_), QSignalBlocker(x_),
                                       QSignalBlocker(y_), QSignalBlocker(title_), QSignalBlocker(delay_)};
    text_->setText(r.style.text);
    font_->setCurrentFont(QFont(r.style.fontFamily));
    size_->setValue(r.style.sizePx);
    textColor_ = r.style.color;
    outline_->setChecked(r.style.outline);
    position_->setCurrentIndex(int(r.style.position));
    x_->setValue(r.style.x);
    y_->setValue(r.style.y);
    title_->setChecked(r.titleFrame);
    background_ = r.background;
    delay_->setValue(r.delayMs);
    refresh();
}

// colour refers to textColor_ or background_; a cancelled prompt leaves it and the preview
// unchanged.
void CaptionDialog::chooseColor(Rgb& colour, QPushButton* button) {
    if (const std::optional<Rgb> chosen = prompts_.chooseColor(colour)) {
        colour = *chosen;
        PaintSwatch(button, colour);
        refresh();
    }
}

// Called on every change, so it also paints both swatches; the first call, from the constructor,
// gives the buttons their faces.
void CaptionDialog::refresh() {
    const CaptionRequest r = request();
    PaintSwatch(color_, textColor_);
    PaintSwatch(backgroundButton_, background_);
    const bool point = r.style.position == CaptionPosition::Point;
    // x and y can be edited only for Point, and position not at all for a title frame, because
    // MakeTitleFrame always centres the text.
    x_->setEnabled(point && !r.titleFrame);
    y_->setEnabled(point && !r.titleFrame);
    position_->setEnabled(!r.titleFrame);
    backgroundButton_->setEnabled(r.titleFrame);
    delay_->setEnabled(r.titleFrame);
    // Text of spaces only counts as empty here, so OK stays disabled for it.
    okButton()->setEnabled(!r.style.text.trimmed().isEmpty());
    if (r.titleFrame) {
        // The title frame is made at the sample's size, so the preview shows what insertion will
        // produce on a frame of that size.
        preview_ = MakeTitleFrame(sample_.width(), sample_.height(), r.background, r.style);
    } else {
        preview_ = sample_;
        DrawCaption(preview_, r.style);
    }
    // The scale never enlarges and fits both sides: a 720x480 sample gives min(1, 0.5, 0.5) = 0.5,
    // and a 320x240 sample gives min(1, 1.125, 1) = 1.
    const double scale = std::min({1.0, double(kPreviewWidth) / preview_.width(), double(kPreviewHeight) / preview_.height()});
    // Each side is at least one pixel, so a very thin picture still yields a pixmap.
    const QSize shown(std::max(1, int(preview_.width() * scale)), std::max(1, int(preview_.height() * scale)));
    // The offset centres the shown size inside the label, as the label's AlignCenter places the
    // pixmap, which is what mousePressEvent subtracts.
    previewLabel_->setScale(scale, QPoint((kPreviewWidth - shown.width()) / 2, (kPreviewHeight - shown.height()) / 2));
    previewLabel_->setPixmap(QPixmap::fromImage(ToQImage(preview_).scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

} // namespace kv
