#pragma once
#include <QLineEdit>

class QToolButton;

// An integer edit with up and down buttons at its right. Value is read from
// the text (a text that is no integer reads as MinValue) and written limited
// to MinValue..MaxValue; MinValue equal to MaxValue means no limit.
class SpinEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE SetEditorEnabled)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Value READ Value WRITE SetValue)

public:
    explicit SpinEdit(QWidget *parent = nullptr);

    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool value) { m_autoSelect = value; }
    // False: no typing, cutting or pasting; the buttons and arrow keys still work.
    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool value) { m_editorEnabled = value; }
    int Increment() const { return m_increment; }
    void SetIncrement(int value) { m_increment = value; }
    int MinValue() const { return m_minValue; }
    void SetMinValue(int value) { m_minValue = value; }
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int value) { m_maxValue = value; }

    int Value() const;
    void SetValue(int value);
    // Value within the limits (no limit when MinValue equals MaxValue).
    int CheckValue(int value) const;

    virtual void UpClick();
    virtual void DownClick();

    QToolButton *UpButton() const { return m_up; }
    QToolButton *DownButton() const { return m_down; }

protected:
    // Whether a typed character is taken.
    virtual bool IsValidChar(QChar c) const;

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void ButtonClick(bool up);
    void PlaceButtons();

    bool m_autoSelect = true;
    bool m_editorEnabled = true;
    int m_increment = 1;
    int m_minValue = 0;
    int m_maxValue = 0;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
};
