// Table editing in the engine: each change one undo step.
#include "EditorFixture.h"

namespace {
const QString Grid = QStringLiteral(
    "<html><body><table id=\"t\"><tbody><tr><td id=\"a\" class=\"k\" align=\"right\">a</td><td id=\"b\">b</td>"
    "<td id=\"c\" colspan=\"2\">c</td></tr><tr><td id=\"d\">d</td><td id=\"e\">e</td><td id=\"f\">f</td>"
    "<td id=\"g\">g</td></tr></tbody></table></body></html>");
QString Cells(HtmlEditor *editor)
{
    // Row by row: each cell's text and colSpan.
    return RunProbe(editor, QStringLiteral(
                                "var t=document.querySelector('table');if(!t)'none';else Array.prototype.map.call(t.rows,"
                                "function(r){return Array.prototype.map.call(r.cells,function(c){return c.textContent+"
                                "(c.colSpan>1?'*'+c.colSpan:'')}).join(',')}).join('|')"))
        .toString();
}
} // namespace

class EditorTables : public EditorTest {};

TEST_F(EditorTables, RowsColumnsAndCellsChangeInOneUndoStep)
{
    struct Case {
        const char *name;
        const char *cell;
        int from, to; // selection within the cell's row: characters of the row's text
        // A plain function, not a pointer to a member function: built with
        // the sanitizers, a table of those gave the loop an element pointer
        // into read-only data and the test crashed.
        bool (*action)(HtmlEditorBase *);
        const char *after;
    };
    using E = HtmlEditorBase;
    const Case cases[] = {
        {"a row above the first", "a", 0, 0, [](E *e) { return e->InsertRow(); }, ",,*2|a,b,c*2|d,e,f,g"},
        {"the row goes", "d", 0, 0, [](E *e) { return e->DeleteRow(); }, "a,b,c*2"},
        {"a column left of the second", "b", 0, 0, [](E *e) { return e->InsertColumn(); }, "a,,b,c*2|d,,e,f,g"},
        {"the first column goes", "a", 0, 0, [](E *e) { return e->DeleteColumn(); }, "b,c*2|e,f,g"},
        {"a cell left of the current", "e", 0, 0, [](E *e) { return e->InsertCell(); }, "a,b,c*2|d,,e,f,g"},
        {"split: the other row's cell at the column widens", "a", 0, 0, [](E *e) { return e->SplitCell(); },
         "a,,b,c*2|d*2,e,f,g"},
        {"the current cell goes", "f", 0, 0, [](E *e) { return e->DeleteCells(); }, "a,b,c*2|d,e,g"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(Grid);
        Select(QString::fromLatin1(c.cell), c.from, c.to);
        ASSERT_TRUE(c.action(editor));
        EXPECT_EQ(Cells(editor), QString::fromLatin1(c.after));
        ASSERT_TRUE(editor->Undo());
        EXPECT_EQ(Cells(editor), QStringLiteral("a,b,c*2|d,e,f,g"));
    }
    // The new row copies the cells' attributes, the class included.
    Write(Grid);
    Select(QStringLiteral("a"), 0, 0);
    ASSERT_TRUE(editor->InsertRow());
    EXPECT_TRUE(RunProbe(editor, QStringLiteral("var c=document.querySelector('table').rows[0].cells[0];"
                                                "c.className==='k'&&c.getAttribute('align')==='right'"))
                    .toBool());
}

TEST_F(EditorTables, MergingAddsTheMergedSpansAndSelectionsDecideTheTests)
{
    Write(Grid);
    // Select from cell b across c: merged into b, spans 1 + 2.
    ASSERT_TRUE(RunProbe(editor, QStringLiteral(
                                     "var r=document.createRange();r.setStart(document.getElementById('b').firstChild,0);"
                                     "r.setEnd(document.getElementById('c').firstChild,1);var s=document.getSelection();"
                                     "s.removeAllRanges();s.addRange(r);true"))
                    .toBool());
    EXPECT_TRUE(editor->CanMergeCells());
    EXPECT_FALSE(editor->CanSplitCell());
    ASSERT_TRUE(editor->MergeCells());
    EXPECT_EQ(Cells(editor), QStringLiteral("a,bc*3|d,e,f,g"));

    // A table selected as a control: only IsInTable.
    ASSERT_TRUE(RunProbe(editor, QStringLiteral("var r=document.createRange();r.selectNode(document.querySelector('table'));"
                                                "var s=document.getSelection();s.removeAllRanges();s.addRange(r);true"))
                    .toBool());
    EXPECT_TRUE(editor->IsInTable());
    EXPECT_FALSE(editor->CanInsertRow());
    EXPECT_FALSE(editor->CanDeleteColumn());
    EXPECT_FALSE(editor->CanSplitCell());
    EXPECT_FALSE(editor->CanMergeCells());
    EXPECT_FALSE(editor->CanDeleteCells());

    // Deleting the only row removes the table.
    Write(QStringLiteral("<html><body><p>x</p><table><tr><td id=\"o\">only</td></tr></table></body></html>"));
    Select(QStringLiteral("o"), 0, 0);
    ASSERT_TRUE(editor->DeleteRow());
    EXPECT_EQ(Cells(editor), QStringLiteral("none"));

    // A new table: default attributes, two rows of three cells.
    Write(QStringLiteral("<html><body><p id=\"p\">x</p></body></html>"));
    Select(QStringLiteral("p"), 1, 1);
    ASSERT_TRUE(editor->InsertTable(2, 3, QStringLiteral("<i>cap</i>")));
    EXPECT_EQ(Cells(editor), QStringLiteral(",,|,,"));
    EXPECT_TRUE(RunProbe(editor, QStringLiteral("var t=document.querySelector('table');t.getAttribute('border')==='1'&&"
                                                "t.getAttribute('width')==='75%'&&t.caption.textContent==='<i>cap</i>'"))
                    .toBool());
}
