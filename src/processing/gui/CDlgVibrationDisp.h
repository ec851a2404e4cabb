// The vibration removal's verification window: shows a picture of 1000 x 800
// pixels that the measurement keeps (the unprocessed wave in black, the
// vibration wave in red), titled with the measurement's name. Nothing makes
// the picture yet; without one the window stays blank.
#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <string>

class CRmData;

class CDlgVibrationDisp : public QDialog {
    Q_OBJECT
public:
    // picture: may be null; it is not owned.
    CDlgVibrationDisp(const QImage* picture, int width, int height, const std::string& name,
                      QWidget* parent = nullptr);

    bool OnInitDialog();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    const QImage* m_picture;
    int m_width, m_height;
    std::string m_name;
    bool m_initialised = false;
};

// Shows the window modally for the measurement's verification picture.
void ShowVibrationVerifyWindow(CRmData& data, const std::function<int(CDlgVibrationDisp&)>& run = {});
