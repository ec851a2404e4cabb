// "HX02 Setting Option": the mode of the camera's digital I/O connector,
// sent to the camera on OK and kept in the profile ("Tarqo" "HX02-IO").
#pragma once

#include <QDialog>

class Hx02Camera;
class QComboBox;

class CDlgHX02Option : public QDialog {
    Q_OBJECT
public:
    explicit CDlgHX02Option(Hx02Camera& camera, QWidget* parent = nullptr);
    QComboBox* list = nullptr;  // 1575
    void accept() override;

private:
    Hx02Camera& m_camera;
};
