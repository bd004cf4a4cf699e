/*
 * Synthetic mouse events are sent to the editor's document widget, and the tests check what the
 * pointer causes: cursor shapes over table borders, new column widths and row heights, button
 * reports, hints, and enter and leave signals. Points are computed from rectangles the document
 * reports, never from fixed positions. Because the document handles events asynchronously, each
 * helper sends one event and then waits for the matching signal to raise a counter before the test
 * looks at the result. A drag is therefore a hover, a press, a move with the button held and a
 * release, in that order. Rectangles must be read again after anything that changes the layout.
 */
#include "EditorFixture.h"
#include <QMouseEvent>
#include <QToolTip>
#include <QWebEngineView>

// The pointer is driven over the view as a user would move the mouse; the
// document's own geometry tells where cells and borders are.
class EditorMouse : public EditorTest {
protected:
    // The client rectangle of the element matching Selector: left, top, right, bottom.
    QList<int> Rect(const QString &selector)
    {
        // The selector has to match an element, since the script uses the result of querySelector
        // without checking it. The rectangle is relative to the viewport, so it can serve directly
        // as a position in the document widget.
        const QVariantList r = RunProbe(editor, QStringLiteral("(function(){var r=document.querySelector(%1)"
                                                               ".getBoundingClientRect();return [r.left,r.top,r.right,r.bottom];})()")
                                                    .arg(Quoted(selector)))
                                   .toList();
        QList<int> out;
        // Layout can give fractional edges; rounding yields the whole pixels that mouse positions
        // and the exact comparisons need.
        for (const QVariant &v : r)
            out << qRound(v.toDouble());
        return out;
    }
    QString Attr(const QString &selector, const QString &name)
    {
        // A missing attribute and an empty one both come back as an empty string, so a comparison
        // with QString() accepts either.
        return RunProbe(editor, QStringLiteral("(function(){var e=document.querySelector(%1);"
                                               "return e.getAttribute(%2)||'';})()")
                                    .arg(Quoted(selector), Quoted(name)))
            .toString();
    }
    // Nothing is escaped: the text must not contain a single quote or a backslash, or the script
    // it is put into would break or change its meaning.
    static QString Quoted(const QString &s) { return QStringLiteral("'") + s + QStringLiteral("'"); }

    // The button is the one that caused the event, and held is the state after it. A press thus
    // names its button in both, a release only in the first, and a move only in the second.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWidget *target = editor->GetDocumentWindow();
        QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }
    // Moves the pointer and waits until the document has seen the move.
    void Move(QPoint at, Qt::MouseButtons held = Qt::NoButton)
    {
        // The count is taken before sending, so a report that arrives during the send is not
        // missed. The result of the wait is dropped: after a timeout the test goes on, and its own
        // checks have to fail.
        const int before = m_moves;
        Send(QEvent::MouseMove, at, Qt::NoButton, held);
        WaitFor([&] { return m_moves > before; }, 60000);
    }
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        const int before = m_downs;
        Send(QEvent::MouseButtonPress, at, button, button);
        WaitFor([&] { return m_downs > before; }, 60000);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        const int before = m_ups;
        Send(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
        WaitFor([&] { return m_ups > before; }, 60000);
    }
    // The cursor the control shows once the document reported the pointer.
    Qt::CursorShape Shape() { return editor->cursor().shape(); }

    void SetUp() override
    {
        EditorTest::SetUp();
        // Connected before the first Move below, which would otherwise wait for its full time
        // limit on a counter that nothing raises.
        QObject::connect(editor, &HtmlEditor::OnMouseMove, [this] { ++m_moves; });
        QObject::connect(editor, &HtmlEditor::OnMouseDown,
                         [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) { ++m_downs; m_buttons << b; });
        QObject::connect(editor, &HtmlEditor::OnMouseUp, [this] { ++m_ups; });
        // Two rows of three cells without spacing, and a third row whose first
        // cell spans the first two columns.
        Write(QStringLiteral("<table id=t cellspacing=0 cellpadding=0 border=0 style=\"margin:20px\">"
                             "<tr><td id=a1 width=100 height=40>a</td><td id=b1 width=100>b</td><td id=c1 width=100>c</td></tr>"
                             "<tr><td id=a2 height=40>a</td><td id=b2>b</td><td id=c2>c</td></tr>"
                             "<tr><td id=ab3 colspan=2 width=200 height=40>ab</td><td id=c3>c</td></tr>"
                             "</table><p id=after>text</p>"));
        // Start with the pointer away from the table.
        const QList<int> p = Rect(QStringLiteral("#after"));
        Move(QPoint(p[0] + 5, p[1] + 3));
    }
    int m_moves = 0, m_downs = 0, m_ups = 0;
    QList<Qt::MouseButton> m_buttons;
};

TEST_F(EditorMouse, BordersThatCanBeDraggedShowASplitCursor)
{
    const QList<int> a1 = Rect(QStringLiteral("#a1"));
    const QList<int> b1 = Rect(QStringLiteral("#b1"));
    const QList<int> c1 = Rect(QStringLiteral("#c1"));
    const QList<int> a2 = Rect(QStringLiteral("#a2"));
    const QList<int> c3 = Rect(QStringLiteral("#c3"));
    // Halfway down a row 40 pixels high, about 20 pixels from its top and bottom, so that the
    // column cases cannot touch a row border.
    const int midY = (b1[1] + b1[3]) / 2;
    struct Case {
        const char *where;
        QPoint at;
        // A border between two cells can be taken from either side. The outer left, right and top
        // edges give the arrow, but the bottom edge of the last row can be dragged, because it
        // sets that row's own height.
        Qt::CursorShape shape;
    } cases[] = {
        {"2 pixels right of the second cell's left border", QPoint(b1[0] + 2, midY), Qt::SplitHCursor},
        {"inside a cell", QPoint((b1[0] + b1[2]) / 2, midY), Qt::ArrowCursor},
        {"2 pixels left of the first cell's right border", QPoint(a1[2] - 2, midY), Qt::SplitHCursor},
        {"the left border of the first cell", QPoint(a1[0] + 1, midY), Qt::ArrowCursor},
        {"the right border of the last cell", QPoint(c1[2] - 1, midY), Qt::ArrowCursor},
        {"the top border of the first row", QPoint((b1[0] + b1[2]) / 2, b1[1] + 1), Qt::ArrowCursor},
        {"the bottom border of the first row", QPoint((b1[0] + b1[2]) / 2, b1[3] - 2), Qt::SplitVCursor},
        {"the top border of the second row", QPoint((a2[0] + a2[2]) / 2, a2[1] + 1), Qt::SplitVCursor},
        {"the bottom border of the last row", QPoint((c3[0] + c3[2]) / 2, c3[3] - 1), Qt::SplitVCursor},
    };
    for (const Case &c : cases) {
        Move(c.at);
        EXPECT_EQ(Shape(), c.shape) << c.where;
    }
    // The split cursor never shows in the document's source.
    EXPECT_FALSE(editor->GetSource().contains(QStringLiteral("resize")));
}

TEST_F(EditorMouse, DraggingAColumnBorderSetsTheWidthInEveryRowButSpanningCells)
{
    const QList<int> a1 = Rect(QStringLiteral("#a1"));
    const QList<int> b1 = Rect(QStringLiteral("#b1"));
    const int y = (b1[1] + b1[3]) / 2;
    // The border between the first and the second cell, taken from its right side.
    Move(QPoint(b1[0] + 2, y));
    // Fatal on purpose: without the split cursor the press would not start a drag, and the width
    // checks would say nothing about dragging.
    ASSERT_EQ(Shape(), Qt::SplitHCursor);
    Press(QPoint(b1[0] + 2, y));
    // The new width is the distance from the column's left edge to the pointer, not the old width
    // plus the movement. The drag starts at 102 and ends at 150, a movement of 48; adding that to
    // 100 would give 148, but 150 is expected.
    Move(QPoint(a1[0] + 150, y), Qt::LeftButton);
    Release(QPoint(a1[0] + 150, y));
    EXPECT_EQ(Attr(QStringLiteral("#a1"), QStringLiteral("width")), QStringLiteral("150"));
    EXPECT_EQ(Attr(QStringLiteral("#a2"), QStringLiteral("width")), QStringLiteral("150"));
    // The cell spanning both columns keeps its 200, and the column to the right of the border
    // keeps its 100, so the neighbour does not pay for the wider column.
    EXPECT_EQ(Attr(QStringLiteral("#ab3"), QStringLiteral("width")), QStringLiteral("200"));
    EXPECT_EQ(Attr(QStringLiteral("#b1"), QStringLiteral("width")), QStringLiteral("100"));

    // Dragging left of the column's own start changes nothing.
    const QList<int> now = Rect(QStringLiteral("#b1"));
    Move(QPoint(now[0] + 2, y));
    ASSERT_EQ(Shape(), Qt::SplitHCursor);
    Press(QPoint(now[0] + 2, y));
    // Ten pixels left of the column's start would mean a width of -10; the 150 from the first drag
    // has to survive.
    Move(QPoint(a1[0] - 10, y), Qt::LeftButton);
    Release(QPoint(a1[0] - 10, y));
    EXPECT_EQ(Attr(QStringLiteral("#a1"), QStringLiteral("width")), QStringLiteral("150"));
}

TEST_F(EditorMouse, DraggingARowBorderSetsThatRowsHeight)
{
    const QList<int> a1 = Rect(QStringLiteral("#a1"));
    const QList<int> c3 = Rect(QStringLiteral("#c3"));
    // The bottom border of the first row.
    const QPoint from((a1[0] + a1[2]) / 2, a1[3] - 2);
    Move(from);
    ASSERT_EQ(Shape(), Qt::SplitVCursor);
    Press(from);
    // Height is measured from the row's top to the pointer: the drag starts at 38 and ends at 70,
    // and 70 is expected, not 40 + 32 = 72.
    Move(QPoint(from.x(), a1[1] + 70), Qt::LeftButton);
    Release(QPoint(from.x(), a1[1] + 70));
    // The height goes on the row element, not on its cells. The selector finds the table's first
    // row, which is the one dragged.
    EXPECT_EQ(Attr(QStringLiteral("#t tr"), QStringLiteral("height")), QStringLiteral("70"));
    // Besides the attribute, the layout has to follow: the cell is really drawn 70 pixels high.
    EXPECT_EQ(Rect(QStringLiteral("#a1"))[3] - Rect(QStringLiteral("#a1"))[1], 70);

    // The last row's bottom border, from inside its last cell.
    const QList<int> last = Rect(QStringLiteral("#c3"));
    const QPoint bottom((last[0] + last[2]) / 2, last[3] - 1);
    Move(bottom);
    ASSERT_EQ(Shape(), Qt::SplitVCursor);
    Press(bottom);
    Move(QPoint(bottom.x(), last[1] + 55), Qt::LeftButton);
    Release(QPoint(bottom.x(), last[1] + 55));
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.getElementById('t').rows[2].getAttribute('height')")).toString(),
              QStringLiteral("55"));
    Q_UNUSED(c3);
}

TEST_F(EditorMouse, ARowSpanningCellsBottomBorderIsItsLastRows)
{
    Write(QStringLiteral("<table id=t cellspacing=0 cellpadding=0 style=\"margin:20px\">"
                         "<tr><td id=tall rowspan=2 width=100>tall</td><td id=r1 width=100 height=40>1</td></tr>"
                         "<tr><td id=r2 height=40>2</td></tr><tr><td>3</td><td>3</td></tr></table>"));
    const QList<int> tall = Rect(QStringLiteral("#tall"));
    const QPoint from((tall[0] + tall[2]) / 2, tall[3] - 2);
    // The first move stops inside the spanning cell, so the pointer reaches the border from within
    // that cell.
    Move(QPoint(from.x(), from.y() - 20));
    Move(from);
    ASSERT_EQ(Shape(), Qt::SplitVCursor);
    Press(from);
    const QList<int> r2 = Rect(QStringLiteral("#r2"));
    // The second row starts at the top of r2, so a pointer 60 pixels below that gives this row a
    // height of 60. Measured from the top of the spanning cell it would be about 100.
    Move(QPoint(from.x(), r2[1] + 60), Qt::LeftButton);
    Release(QPoint(from.x(), r2[1] + 60));
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.getElementById('t').rows[1].getAttribute('height')")).toString(),
              QStringLiteral("60"));
    // The row in which the spanning cell begins must stay without a height of its own.
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.getElementById('t').rows[0].getAttribute('height')||''")).toString(),
              QString());
}

TEST_F(EditorMouse, EveryButtonPressedIsReportedAndBrowseModeDragsNothing)
{
    const QList<int> p = Rect(QStringLiteral("#after"));
    const QPoint at(p[0] + 5, p[1] + 3);
    // Each button is released before the next is pressed, so no press happens while another button
    // is down. The list compared below checks the order as well as the number of reports.
    for (Qt::MouseButton b : {Qt::MiddleButton, Qt::RightButton, Qt::LeftButton}) {
        Press(at, b);
        Release(at, b);
    }
    EXPECT_EQ(m_buttons, (QList<Qt::MouseButton>{Qt::MiddleButton, Qt::RightButton, Qt::LeftButton}));

    editor->SetBrowseMode(true);
    Write(QStringLiteral("<table cellspacing=0><tr><td id=a1 width=100>a</td><td id=b1 width=100>b</td></tr></table>"));
    ASSERT_TRUE(editor->GetDocumentBrowseMode());
    const QList<int> b1 = Rect(QStringLiteral("#b1"));
    // The same spot, 2 pixels right of the second cell's left border, shows the split cursor when
    // the document is being edited.
    Move(QPoint(b1[0] + 2, (b1[1] + b1[3]) / 2));
    EXPECT_NE(Shape(), Qt::SplitHCursor);
}

TEST_F(EditorMouse, AnImageOrTableSizedByStyleGetsPlainAttributes)
{
    Write(QStringLiteral("<p id=p>x<img id=i src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" "
                         "style=\"width: 120px; height: 30px\">y</p>"
                         "<table id=t style=\"width: 300px; border-collapse: collapse\"><tr><td>c</td></tr></table>"));
    for (const QString &id : {QStringLiteral("i"), QStringLiteral("t")}) {
        RunProbe(editor, QStringLiteral("(function(){var e=document.getElementById('%1');var r=document.createRange();"
                                        "r.selectNode(e);var s=document.getSelection();s.removeAllRanges();s.addRange(r);})()")
                             .arg(id));
        const QList<int> at = Rect(QStringLiteral("#p"));
        // The point lies far below the paragraph, clear of the image, so the click itself does not
        // pick the element.
        Press(QPoint(at[2] - 2, at[3] + 200));
        // Selected a second time because a press in the document can move the selection; the
        // element has to be the selected one when the release is handled.
        RunProbe(editor, QStringLiteral("(function(){var e=document.getElementById('%1');var r=document.createRange();"
                                        "r.selectNode(e);var s=document.getSelection();s.removeAllRanges();s.addRange(r);})()")
                             .arg(id));
        Release(QPoint(at[2] - 2, at[3] + 200));
    }
    EXPECT_EQ(Attr(QStringLiteral("#i"), QStringLiteral("width")), QStringLiteral("120"));
    EXPECT_EQ(Attr(QStringLiteral("#i"), QStringLiteral("height")), QStringLiteral("30"));
    EXPECT_EQ(Attr(QStringLiteral("#i"), QStringLiteral("style")), QString());
    EXPECT_EQ(Attr(QStringLiteral("#t"), QStringLiteral("width")), QStringLiteral("300"));
    // Only the width leaves the style and the rest stays. The closing semicolon, absent from the
    // written source, comes from the engine writing the style out again.
    EXPECT_EQ(Attr(QStringLiteral("#t"), QStringLiteral("style")), QStringLiteral("border-collapse: collapse;"));
}

TEST_F(EditorMouse, ThePointerOnTheDocumentShowsTheHintAndReportsEnterAndLeave)
{
    // Counting starts here, so an entry reported while the fixture was being set up is not
    // included.
    int entered = 0, left = 0;
    QObject::connect(editor, &HtmlEditor::OnMouseEnter, [&] { ++entered; });
    QObject::connect(editor, &HtmlEditor::OnMouseLeave, [&] { ++left; });
    Write(QStringLiteral("<p id=p>Dear <b id=b>customer</b>, thank you.</p>"
                         "<p><a id=a href=\"http://example.com/\" title=\"Our shop\">shop</a></p>"));
    QWidget *doc = editor->GetDocumentWindow();
    const QList<int> p = Rect(QStringLiteral("#p"));
    const QList<int> b = Rect(QStringLiteral("#b"));
    // Resting on the document: what the application's hint logic does once
    // the pointer stopped.
    auto restAt = [&](QPoint at) {
        // The help event is sent directly, which spares the test the delay before a tool tip
        // appears. An empty result means that no tip is visible.
        QHelpEvent help(QEvent::ToolTip, at, doc->mapToGlobal(at));
        QCoreApplication::sendEvent(doc, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };

    // Passing from element to element inside the document is no new entry.
    Move(QPoint(p[0] + 2, p[1] + 3));
    Move(QPoint(b[0] + 3, b[1] + 3));
    Move(QPoint(p[0] + 2, p[1] + 3));
    EXPECT_TRUE(WaitFor([&] { return entered == 1; }, 60000));
    // The wait above ends at the first entry; this pause gives a wrong second one time to arrive
    // before the exact count is checked.
    Pump(100);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 0);

    // No hint unless ShowHint is set and there is a hint.
    editor->SetHint(QStringLiteral("Type the reply here"));
    // First a hint with ShowHint off, then ShowHint on with an empty hint. Both run before any tip
    // has been shown, since one still on screen would be returned by restAt.
    EXPECT_EQ(restAt(QPoint(p[0] + 2, p[1] + 3)), QString());
    editor->SetShowHint(true);
    editor->SetHint(QString());
    EXPECT_EQ(restAt(QPoint(p[0] + 2, p[1] + 3)), QString());
    editor->SetHint(QStringLiteral("Type the reply here"));
    EXPECT_EQ(restAt(QPoint(p[0] + 2, p[1] + 3)), QStringLiteral("Type the reply here"));

    // An element's own title goes before the control's hint.
    const QList<int> a = Rect(QStringLiteral("#a"));
    const QPoint onLink(a[0] + 3, a[1] + 3);
    Move(onLink);
    // Move returns once the document has seen the pointer, but the link's title reaches the view
    // separately, so it has to be awaited before resting there. The way back waits for it to be
    // cleared in the same manner.
    ASSERT_TRUE(WaitFor([&] { return !editor->view()->toolTip().isEmpty(); }, 60000));
    EXPECT_EQ(restAt(onLink), QStringLiteral("Our shop"));
    Move(QPoint(p[0] + 2, p[1] + 3));
    ASSERT_TRUE(WaitFor([&] { return editor->view()->toolTip().isEmpty(); }, 60000));
    EXPECT_EQ(restAt(QPoint(p[0] + 2, p[1] + 3)), QStringLiteral("Type the reply here"));

    // The pointer leaves the document.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(doc, &leave);
    EXPECT_TRUE(WaitFor([&] { return left == 1; }, 60000));
    EXPECT_EQ(entered, 1);

    // The tip belongs to the whole application and not to this editor, so it would otherwise stay
    // visible after the test.
    QToolTip::hideText();
    editor->SetShowHint(false);
    editor->SetHint(QString());
}
