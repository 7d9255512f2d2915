// CaptionDialog: the text, font, size, colour, outline and place of a caption, or a title
// frame of text on a plain background with its own delay, with a live preview on a frame
// of the animation. The page that opens it draws the result into the frames.
#pragma once
#include "core/raster.h"
#include "timeline/caption.h"

#include <QDialog>
#include <QLabel>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFontComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kv {

class UserPrompts;

// What OK hands back.
struct CaptionRequest {
    CaptionStyle style;
    bool titleFrame = false; // a new frame of the text on `background` instead of text on the frames
    Rgb background = kBlack;
    int delayMs = 2000;      // the title frame's own delay
};

// The preview picture; a press or a drag on it places the caption at that point.
class CaptionPreview : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setScale(double scale, QPoint origin) {
        scale_ = scale;
        origin_ = origin;
    }

signals:
    void pointChosen(QPoint picturePoint);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    double scale_ = 1.0;
    QPoint origin_;
};

class CaptionDialog : public QDialog {
    Q_OBJECT
public:
    // `sample` is the frame the preview draws on (the selected one); colours are asked
    // through `prompts`.
    CaptionDialog(UserPrompts& prompts, const Raster& sample, QWidget* parent = nullptr);

    CaptionRequest request() const;
    void setRequest(const CaptionRequest& request);
    // What the preview shows, at the sample's size.
    const Raster& previewPicture() const { return preview_; }

    QLineEdit* textField() const { return text_; }
    QSpinBox* sizeField() const { return size_; }
    QComboBox* positionList() const { return position_; }
    QCheckBox* titleFrameBox() const { return title_; }
    QPushButton* colorButton() const { return color_; }
    QPushButton* okButton() const;
    CaptionPreview* preview() const { return previewLabel_; }

    static constexpr int kPreviewWidth = 360;
    static constexpr int kPreviewHeight = 240;

private:
    void chooseColor(Rgb& colour, QPushButton* button);
    void refresh();

    UserPrompts& prompts_;
    Raster sample_;
    Raster preview_;
    Rgb textColor_ = kWhite;
    Rgb background_ = kBlack;
    QLineEdit* text_ = nullptr;
    QFontComboBox* font_ = nullptr;
    QSpinBox* size_ = nullptr;
    QPushButton* color_ = nullptr;
    QCheckBox* outline_ = nullptr;
    QComboBox* position_ = nullptr;
    QSpinBox* x_ = nullptr;
    QSpinBox* y_ = nullptr;
    QCheckBox* title_ = nullptr;
    QPushButton* backgroundButton_ = nullptr;
    QSpinBox* delay_ = nullptr;
    CaptionPreview* previewLabel_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace kv
