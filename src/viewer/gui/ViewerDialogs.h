// The viewer's small windows: the header window, the rename dialog and the
// copy window of a drop.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QListWidget;

// "Header Information": the header lines of a Holvex01, RizoVav02 or
// Ziziruze file; modeless, closed by its OK button.
class CDlgHeaderInfo : public QDialog {
    Q_OBJECT
public:
    explicit CDlgHeaderInfo(const std::string& path, QWidget* parent = nullptr);
    QListWidget* Lines() const { return m_list; }

signals:
    void closedByOk(CDlgHeaderInfo* self);

private:
    QListWidget* m_list = nullptr;
};

// "Rename ": the new base name of a data set (the extension stays).
class CDlgRename : public QDialog {
    Q_OBJECT
public:
    explicit CDlgRename(const std::string& oldName, QWidget* parent = nullptr);
    std::string NewName() const { return m_newName; }
    QLineEdit* NewNameEdit() const { return m_new; }
    void accept() override;

private:
    QLineEdit* m_new = nullptr;
    std::string m_newName;
};

// "File is Copying": shows the data set being copied; Escape or the close
// box asks to stop before the next one.
class CDlgFileCopy : public QDialog {
    Q_OBJECT
public:
    explicit CDlgFileCopy(QWidget* parent = nullptr);
    void ShowCurrentFile(const std::string& text);
    bool ContinueCopy() const { return m_continue; }
    void reject() override { m_continue = false; }

private:
    QLabel* m_current = nullptr;
    bool m_continue = true;
};
