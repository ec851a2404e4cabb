// Pieces the single-beat and multi-beat APD windows share: their push
// buttons, the four baseline radio buttons and what a click on one of them
// sets, and the default name of a saved file.
#pragma once

#include <QRect>

#include <array>
#include <functional>
#include <string>

class CRmData;
class QPushButton;
class QRadioButton;
class QWidget;

namespace apddialog {

// A push button with object name `id` at `r`.
QPushButton* Button(QWidget* parent, const char* text, int id, QRect r);
// "Auto" (1533) and "Manual setting of base line range" (1532) in one group,
// "Min" (1473) and "Mean" (1472) in another, at `at` in that order; a click
// calls `onClick` with the button's id.
std::array<QRadioButton*, 4> BaselineRadios(QWidget* parent, const std::array<QRect, 4>& at,
                                            const std::function<void(int)>& onClick);
// The baseline choice on the radio buttons: automatic or manual range, Min
// or Mean (those two enabled only with the manual range).
void ShowBaseline(const std::array<QRadioButton*, 4>& radios, bool manualBaseline, bool baselineMean);
// A click on baseline radio button `id`: 1533 / 1532 choose the automatic or
// the manual range (Min and Mean enabled only with the manual one, `window`
// repainted), 1473 / 1472 the minimum or the mean; other ids change nothing.
void ChooseBaseline(int id, bool& manualBaseline, bool& baselineMean,
                    const std::array<QRadioButton*, 4>& radios, QWidget* window);
// The default name of a file saved from measurement `d` by the export-folder
// rule, `suffix` appended (the suffix alone without a measurement).
std::string ExportName(const CRmData* d, const std::string& suffix);

}  // namespace apddialog
