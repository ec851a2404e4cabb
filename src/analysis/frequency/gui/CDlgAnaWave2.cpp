#include "analysis/frequency/gui/CDlgAnaWave2.h"

#include "platform/gui/DialogButton.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace {
AnalogChannelsHandler g_handler = nullptr;
}

void SetAnalogChannelsHandler(AnalogChannelsHandler handler)
{
    g_handler = handler;
}

std::optional<std::array<bool, 4>> AskAnalogChannels(QWidget* parent, int channelCount)
{
    if (g_handler)
        return g_handler(channelCount);
    QDialog dlg(parent);
    dlg.setWindowTitle("FFT for external analog wave");
    dlg.setFixedSize(260, 130);
    auto* label = new QLabel("Channel No.", &dlg);
    label->setGeometry(10, 8, 240, 18);
    // CH1 is chosen when the dialog opens, the others and "All" are not.
    QCheckBox* boxes[4];
    for (int c = 0; c < 4; ++c) {
        boxes[c] = new QCheckBox(QString("CH%1").arg(c + 1), &dlg);
        boxes[c]->setObjectName(QString::number(1047 + c));
        boxes[c]->setGeometry(10 + 60 * c, 30, 55, 20);
        // Only the recording's channels can be chosen: a box past them
        // would name analog data the recording does not hold.
        boxes[c]->setEnabled(c < channelCount);
        boxes[c]->setChecked(c == 0);
    }
    auto* all = new QCheckBox("All", &dlg);
    all->setObjectName("1051");
    all->setGeometry(10, 58, 55, 20);
    QObject::connect(dialogs::MakeButton(&dlg, 1, "OK", QRect(60, 94, 80, 26)),
                     &QPushButton::clicked, &dlg, &QDialog::accept);
    QPushButton* cancel = dialogs::MakeButton(&dlg, 2, "", QRect(150, 94, 80, 26));
    cancel->setText(QStringLiteral("キャンセル"));
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // "All" takes every channel the recording has.
    std::array<bool, 4> out{};
    for (int c = 0; c < 4; ++c)
        out[std::size_t(c)] = c < channelCount && (all->isChecked() || boxes[c]->isChecked());
    return out;
}
