#pragma once
// A data module on a fresh database in a temporary folder, with the debug
// log, the prompter and the clock of the tests, and helpers that store
// responses, quick texts and word counts directly.

#include "DataModuleFixture.h"
#include "KeptScreenshot.h"
#include "FixedClock.h"
#include "WaitFor.h"
#include "data/DataModule.h"
#include "fields/Bayes.h"
#include "fields/ResponseSuggestion.h"
#include "fields/ui/TextItemWizard.h"
#include "fields/Responses.h"
#include "platform/Errors.h"
#include "platform/RegistryStore.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// With VR_SCREENSHOTS set, keeps a picture of the window for a look.
inline void KeepPicture(QWidget *window, const QString &name)
{
    KeepScreenshot(window, name);
}

// Waits, as a user does, until the wizard's HTML editor is ready and its
// step buttons work. A wizard that does not get there fails the test and is
// closed (a modal one ends its run).
inline bool WizardReady(TextItemWizard &wizard)
{
    if (WaitFor([&wizard] { return wizard.IsReady(); }))
        return true;
    ADD_FAILURE() << "the wizard did not get ready";
    wizard.hide();
    return false;
}

class ResponsesDb : public DataModuleFixture {
protected:
    FixedClock clock{2024, 3, 5, 14, 7, 9};

    void SetUp() override
    {
        DataModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
        ResetResponseNameCache();
        FreeAllBayesDBs();
        SetBayesStopWords({});
        SetBayesTables(nullptr, nullptr);
        LiveSettings &o = Options();
        o.chkBayesianDetection = true;
        o.spnMinimumBayesianUsagePercent.SetValue(20);
        o.DefaultResponse.clear();
        o.DefaultResponseSubject.clear();
        o.AddSalutationAndSignatureIfNotDefined = true;
        o.AutoCorrectQuickText = false;
        o.ExpandAllQTFolders = false;
        ResponseListEditorPage = -1;
    }

    void TearDown() override
    {
        FreeAllBayesDBs();
        DataModuleFixture::TearDown();
    }

    Table &responses() { return *dm->tblResponses; }
    Table &quickTexts() { return *dm->tblQuickText; }
    Database &db() { return dm->DBVdr(); }

    // Appends a record with the given column values; returns its Index.
    static int Add(Table &t, const QVariantMap &values)
    {
        t.Append();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            t.FieldByName(it.key()).SetValue(it.value());
        t.Post();
        return int(t.CurrentKey());
    }

    int AddResponse(const QString &name, const QVariantMap &more = QVariantMap())
    {
        QVariantMap values = more;
        values.insert(QStringLiteral("Name"), name);
        return Add(responses(), values);
    }

    // Stores word counts of a response and its total, as training leaves them.
    void Seed(int response, const QList<QPair<QString, int>> &words)
    {
        int total = 0;
        for (const auto &w : words) {
            db().ExecSql(QStringLiteral("INSERT INTO Bayes (ResponseIndex, Word, Count) VALUES (?, ?, ?)"),
                         {response, w.first, w.second});
            total += w.second;
        }
        db().ExecSql(QStringLiteral("UPDATE Responses SET BayesTokenCount = ? WHERE \"Index\" = ?"), {total, response});
    }

    int StoredCount(int response, const QString &word)
    {
        return db()
            .SelectValue(QStringLiteral("SELECT Count FROM Bayes WHERE ResponseIndex = ? AND Word = ?"), {response, word}, -1)
            .toInt();
    }

    QVariant ResponseColumn(int index, const QString &column)
    {
        return db().SelectValue(QStringLiteral("SELECT \"%1\" FROM Responses WHERE \"Index\" = ?").arg(column), {index});
    }
};
