/*
 * Gives grid tests short ways to find a node of the mode tree and to read what a grid shows, and
 * turns the complaints of Qt's model tester into test failures. The helpers cast a grid's model to
 * TableGridModel without a check, so they fit just the grids that have such a model. ModelChecks
 * swaps the process-wide message handler and counts in a static, so two of its objects must not
 * overlap.
 */
#pragma once
#include "FixedClock.h"
#include "ShellFixture.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "shell/ui/MessageGridModel.h"
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTreeView>
#include <QTreeWidget>

// The views of the main window: its mode tree and its grids.
class MainViewsTest : public StartedProgramTest {
protected:
    QTreeWidgetItem *Node(int mode) const
    {
        QTreeWidget *tree = objects.theMainWindow->trvMode;
        // Each pair is a top-level node and a child of it, -1 standing for the node itself: mode 3
        // gives {0, 2}, the third child of the first node.
        const int roots[7][2] = {{0, -1}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, -1}, {2, -1}};
        QTreeWidgetItem *root = tree->topLevelItem(roots[mode][0]);
        return roots[mode][1] < 0 ? root : root->child(roots[mode][1]);
    }
    QStringList VisibleColumns(QTreeView *grid) const
    {
        auto *model = static_cast<TableGridModel *>(grid->model());
        QStringList names;
        for (int visual = 0; visual < grid->header()->count(); ++visual) {
            const int logical = grid->header()->logicalIndex(visual);
            if (!grid->header()->isSectionHidden(logical))
                names << model->Columns()[logical].Name.mid(grid->objectName().size());
        }
        return names;
    }
    int Rows(QTreeView *grid) const { return grid->model()->rowCount(); }
    QString Cell(QTreeView *grid, int row, const QString &column) const
    {
        auto *model = static_cast<TableGridModel *>(grid->model());
        return model->CellText(row, model->ColumnByName(column));
    }
};


// Runs the model checks of Qt on a model (and keeps checking its signals
// while the returned object lives); each complaint fails the test.
class ModelChecks {
public:
    explicit ModelChecks(QAbstractItemModel *model)
    {
        s_failures = 0;
        m_old = qInstallMessageHandler(&ModelChecks::handler);
        m_tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelChecks()
    {
        // The tester goes first, while the handler is still installed, so that a complaint made up
        // to its end is counted.
        m_tester.reset();
        qInstallMessageHandler(m_old);
        EXPECT_EQ(s_failures, 0) << "the model checks complained";
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type != QtDebugMsg && context.category && QByteArray(context.category).startsWith("qt.modeltest")) {
            ++s_failures;
            ADD_FAILURE() << qPrintable(text);
        }
    }
    static inline int s_failures = 0;
    QtMessageHandler m_old = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};
