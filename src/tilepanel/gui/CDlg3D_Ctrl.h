// The 3D control dialog of a tile view: rotation (-180 to 180) and elevation
// (90 down to 15) in steps of 15 degrees, with two indicator pictures; Set
// hands the angles to the view.
#pragma once

#include <QDialog>

class CTovrelleView;
class QLabel;
class QSlider;

class CDlg3D_Ctrl : public QDialog {
    Q_OBJECT
public:
    CDlg3D_Ctrl(CTovrelleView* owner, const QString& title, float rotation, float elevation,
                QWidget* parent = nullptr);

    float Rotation() const { return m_rotation; }
    float Elevation() const { return m_elevation; }
    QSlider* RotationBar() const { return m_rotationBar; }
    QSlider* ElevationBar() const { return m_elevationBar; }
    QString RotationLabel() const;
    QString ElevationLabel() const;

    static float RotationForPosition(int pos) { return float(pos * 15); }
    static float ElevationForPosition(int pos) { return float(90 - pos * 15); }

    // Draws the two indicators into rectangles of a picture.
    static void DrawRotationIndicator(class QPainter& p, const QRect& r, float rotation);
    static void DrawElevationIndicator(class QPainter& p, const QRect& r, float elevation);

private:
    void OnHScroll(int pos);
    void OnVScroll(int pos);
    void OnSet();

    CTovrelleView* m_owner;
    float m_rotation;
    float m_elevation;
    QSlider* m_rotationBar;
    QSlider* m_elevationBar;
    QLabel* m_rotationLabel;
    QLabel* m_elevationLabel;
    QWidget* m_rotationPicture;
    QWidget* m_elevationPicture;
};
