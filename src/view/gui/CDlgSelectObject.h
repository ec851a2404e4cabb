// "Object Selection": the objects of equal smallest area under a press, one
// entry each (view::HitEntryText), the first selected. A click, double click
// or Enter on any entry chooses it (the first entry too); Esc or the close
// box chooses nothing.
#pragma once

#include "view/CHitObject.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QListWidget;

class CDlgSelectObject : public QDialog {
    Q_OBJECT
public:
    CDlgSelectObject(const std::vector<CHitObject>& hits, std::int64_t smallestArea,
                     QWidget* parent = nullptr);

    // The chosen hit (an element of the list given); null before a choice.
    const CHitObject* m_chosenHit = nullptr;

    QListWidget* List() const { return m_list; }  // list box 1044

private:
    void Choose(int row);

    const std::vector<CHitObject>& m_hits;
    std::vector<int> m_rows;  // hit index of each entry
    QListWidget* m_list = nullptr;
};
