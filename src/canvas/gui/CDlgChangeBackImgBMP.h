// "Change background image as BMP": puts a BMP picture in place of the
// measurement's background under the frames (image source 2), or goes back
// to the measurement's own background (image source 0).
#pragma once

#include <QDialog>
#include <QImage>

#include <string>

class CRmData;
class QLabel;
class QLineEdit;
class QPushButton;

class CDlgChangeBackImgBMP : public QDialog {
    Q_OBJECT
public:
    explicit CDlgChangeBackImgBMP(QWidget* parent = nullptr, CRmData* data = nullptr);

    CRmData* m_data = nullptr;
    QImage m_picture;          // the loaded picture (empty at start)
    std::string m_chosenPath;  // the chosen file

    // The measurement's background picture path, handed to each of its
    // images (which load a non-empty path).
    static void SetBackgroundPicture(CRmData& data, const std::string& path);

    void OnInitDialog();
    // Browse: asks for a BMP file and loads it; a cancelled choice changes
    // nothing.
    void OnBrowse();
    // Takes `path` as the chosen picture (what a choice in OnBrowse does).
    void ChoosePicture(const std::string& path);
    void OnOK();
    void OnUndo();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_dataLabel = nullptr;
    QLineEdit* m_fileEdit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_undo = nullptr;
    bool m_initialised = false;
};
