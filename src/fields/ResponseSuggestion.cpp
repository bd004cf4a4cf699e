/*
 * Decides which stored responses fit a message and which one to preselect, and keeps one
 * classifier object per response in a shared cache. UpdateResponseList reads the whole Responses
 * table once, filters each row by profile, product, web-form subject and rules, and then places
 * suggestions above the remaining list. The classifier objects come from GetResponseBayesDB, which
 * creates them on demand, so suggesting, training and pruning work on the same statistics.
 * Pointers into the cache are borrowed and end with FreeAllBayesDBs. Reading or pruning also
 * changes the filter, order and position of the shared table.
 */
#include "fields/ResponseSuggestion.h"

#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "fields/Responses.h"
#include "platform/Errors.h"
#include "platform/Database.h"
#include "platform/Hourglass.h"
#include "platform/ProgramServices.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"

#include <algorithm>
#include <memory>
#include <vector>

const QString ResponseListSeparator = QStringLiteral("-----");

namespace {

// A response whose RelevantProducts holds this text needs some product in the message, no matter
// which.
const QString &AnyProduct = AnyProductText;

// Owns the objects. Holding them by pointer keeps each address valid while the vector grows, which
// UpdateResponseList needs because it collects raw pointers while adding new entries.
std::vector<std::unique_ptr<BayesDB>> g_cache;

Table *ResponsesTable() { return theDataModule ? theDataModule->tblResponses : nullptr; }

const Routine kUpdateResponseList("UpdateResponseList");

// An empty list is relevant to everything; otherwise "/" + Index + "/" must occur in it.
bool IndexInList(int Index, const QString &ListText)
{
    // The slashes on both sides keep one number from matching inside another: index 1 looks for
    // "/1/", which occurs in "/1/12/" but not in "/12/".
    return ListText.isEmpty() || ListText.contains(QLatin1Char('/') + QString::number(Index) + QLatin1Char('/'));
}

// What the suggestion reads of one response.
struct ResponseRow {
    int Index = 0;
    QString Name;
    QString Description;
    // Type 1 is the one whose WebFormSubject is tested against the message.
    int Type = 0;
    QString RelevantProfiles;
    QString RelevantProducts;
    QString WebFormSubject;
    QString Rules;
    ResponseRulesUsage RulesUsage = ResponseRulesUsage::ProgramDecides;
};

// Every response in the order of the Responses table by Name, read at once.
// The table is left unfiltered, ordered by Name, on its last record, as a
// walk over it would leave it.
QVector<ResponseRow> ReadResponsesByName()
{
    QVector<ResponseRow> rows;
    Table *t = ResponsesTable();
    // Without an open table the result is empty, so the caller ends up with an empty list and the
    // default index.
    if (!t || !t->Active() || !t->GetDatabase())
        return rows;
    t->SetFiltered(false);
    namespace FN = FieldNames::Responses;
    t->SetIndexFieldNames(FN::Name);
    QStringList columns;
    // The order here fixes the positions r.at(0) to r.at(8) read below; a new or moved column must
    // be changed in both places.
    for (const QString &c : {FN::Index, FN::Name, FN::Description, FN::Type, FN::RelevantProfiles, FN::RelevantProducts,
                             FN::WebFormSubject, FN::Rules, FN::RulesUsage})
        columns << Database::QuoteName(c);
    // Index as the second sort key gives names that are equal apart from case a fixed order, which
    // matters because the first claiming response wins.
    const SqlResult result = t->GetDatabase()->Select(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 COLLATE NOCASE, %4")
            .arg(columns.join(QStringLiteral(", ")), Database::QuoteName(t->TableName()),
                 Database::QuoteName(FN::Name), Database::QuoteName(FN::Index)));
    rows.reserve(result.rowCount());
    for (const QVariantList &r : result.rows) {
        ResponseRow row;
        row.Index = r.at(0).toInt();
        row.Name = r.at(1).toString();
        row.Description = r.at(2).toString();
        row.Type = r.at(3).toInt();
        row.RelevantProfiles = r.at(4).toString();
        row.RelevantProducts = r.at(5).toString();
        row.WebFormSubject = r.at(6).toString();
        row.Rules = r.at(7).toString();
        row.RulesUsage = ResponseRulesUsage(r.at(8).toInt());
        rows << row;
    }
    t->Last();
    return rows;
}

void AddItem(QStringList &List, const ResponseRow &Row, bool InsertAtTop)
{
    // Slot -1 means no item is overwritten, so InsertAtTop alone chooses between inserting and
    // appending.
    AddResponseItemToEncodedList(List, Row.Index, Row.Name, Row.Description, Row.Type, InsertAtTop, -1);
}

} // namespace

// Searches by response index and adds a new object on a miss, so there is one object per index.
// The index is not checked against the Responses table. The caller must not delete the result.
BayesDB *GetResponseBayesDB(int ResponseIndex)
{
    for (const std::unique_ptr<BayesDB> &db : g_cache)
        if (db->ResponseIndex == ResponseIndex)
            return db.get();
    g_cache.push_back(std::make_unique<BayesDB>(ResponseIndex));
    return g_cache.back().get();
}

void TrainResponseBayesDB(const BayesTokenDocument &Doc, int ResponseIndex)
{
    // Leaving here also avoids creating a cache entry for a document that teaches nothing.
    if (!Doc.HasTokens())
        return;
    Hourglass hourglass = ShowHourglass();
    GetResponseBayesDB(ResponseIndex)->Train(Doc);
}

// Every pointer handed out by GetResponseBayesDB is invalid afterwards; the next request for an
// index builds a new object.
void FreeAllBayesDBs()
{
    Hourglass hourglass = ShowHourglass();
    g_cache.clear();
    ForgetBayesWordStatistics();
}

int BayesDBCacheCount() { return int(g_cache.size()); }

void OptimizeAllBayesDBs(const BayesOptimizeProgress &Progress)
{
    Hourglass hourglass = ShowHourglass();
    Table *t = ResponsesTable();
    if (!t || !t->Active())
        return;
    t->SetFiltered(false);
    t->SetIndexFieldNames(FieldNames::Responses::Name);
    int done = 0;
    // The walk uses the shared table's cursor, so Progress must leave the table's position, order
    // and filter as they are.
    for (t->First(); !t->Eof(); t->Next()) {
        const int index = t->FieldByName(FieldNames::Responses::Index).AsInteger();
        BayesDB *db = GetResponseBayesDB(index);
        if (Progress) {
            bool cancel = false;
            // Called before the pruning, so the first call reports 0 done. Cancelling leaves this
            // response and the later ones unpruned, while those already pruned stay so.
            Progress(*db, index, cancel, t->RecordCount(), done);
            if (cancel)
                break;
        }
        db->Prune();
        ++done;
    }
}

void UpdateResponseList(int ProfileIndex, const QStringList *Products, const MsgFieldsForRuleEval &Message,
                        const BayesTokenDocument &Doc, QStringList &List, int &BestIndex,
                        const BayesScoreProgress &Progress)
{
    List.clear();
    LiveSettings &settings = Options();
    // The classifier takes part only if the setting is on and both subject and body have text.
    const bool useClassifier = settings.chkBayesianDetection && !Message.Subject.isEmpty() && !Message.Body.isEmpty();
    int best = -1;
    const int defaultIndex = theDataModule ? theDataModule->GetDefaultResponseIndex() : -1;
    QVector<BayesDB *> candidates;
    const QStringList products = Products ? *Products : QStringList();

    const QVector<ResponseRow> rows = ReadResponsesByName();
    for (const ResponseRow &row : rows) {
        Log(kUpdateResponseList, QStringLiteral("Processing: ") + row.Name);

        // The default response bypasses all the filters below, so it is offered even when its
        // profile or products do not fit.
        if (row.Index == defaultIndex) {
            Log(kUpdateResponseList, QStringLiteral("Adding: Default"));
            AddItem(List, row, false);
            if (useClassifier)
                candidates << GetResponseBayesDB(row.Index);
            continue;
        }

        if (ProfileIndex >= 0 && !IndexInList(ProfileIndex, row.RelevantProfiles)) {
            Log(kUpdateResponseList, QStringLiteral("Skipping: Does not match Profile: %1 not in %2").arg(ProfileIndex).arg(row.RelevantProfiles));
            continue;
        }

        const QString relevantProducts = Trim(row.RelevantProducts);
        if (relevantProducts == AnyProduct) {
            // Here any product will do, but an empty product list rules the response out.
            if (products.isEmpty()) {
                Log(kUpdateResponseList, QStringLiteral("Skipping: Not a PRODUCT"));
                continue;
            }
        } else if (!relevantProducts.isEmpty()) {
            bool match = false;
            // A product text that is no number becomes -999 and is looked up as "/-999/". With no
            // products at all, match stays false and the response is skipped.
            for (const QString &product : products)
                match = match || IndexInList(StrToIntDef(product, -999), relevantProducts);
            if (!match) {
                Log(kUpdateResponseList, QStringLiteral("Skipping: Does not match Product: ") + JoinLinesCRLF(products)
                    + QStringLiteral(" not in ") + relevantProducts);
                continue;
            }
        }

        if (row.Type == 1 && !row.WebFormSubject.isEmpty()) {
            if (!IsSubText(row.WebFormSubject, Message.Subject)) {
                Log(kUpdateResponseList, QStringLiteral("Skipping: Does not match subject: ") + row.WebFormSubject + QStringLiteral(" not in ")
                    + Message.Subject);
                continue;
            }
            if (row.RulesUsage == ResponseRulesUsage::BestOnWebFormSubject) {
                Log(kUpdateResponseList, QStringLiteral("BEST: Matches subject: ") + row.WebFormSubject + QStringLiteral(" in ")
                    + Message.Subject);
                // The first claim in Name order stands; later claimants do not replace it. The
                // same holds for the rules below.
                if (best == -1)
                    best = row.Index;
            }
        }

        if (!row.Rules.isEmpty()) {
            if (!Services().messageRules->MessageMatchesRules(row.Rules, Message)) {
                Log(kUpdateResponseList, QStringLiteral("Skipping: Does not match Rules: ") + row.Rules);
                continue;
            }
            if (row.RulesUsage == ResponseRulesUsage::AlwaysWhenRulesMatch) {
                Log(kUpdateResponseList, QStringLiteral("BEST: Always use rule: ") + row.Rules);
                if (best == -1)
                    best = row.Index;
            }
        }

        // Only responses that passed all filters, plus the default, compete in the classifier.
        if (useClassifier)
            candidates << GetResponseBayesDB(row.Index);
        AddItem(List, row, false);
        Log(kUpdateResponseList, QStringLiteral("Adding: Pass Thru"));
    }

    // Takes the item from the rows already read, not from the table. The copy in the full list
    // stays, so a suggested response appears twice.
    auto insertAtTop = [&](int index) {
        for (const ResponseRow &row : rows)
            if (row.Index == index) {
                AddItem(List, row, true);
                return;
            }
    };

    // A claim by subject or rules settles the choice, and the classifier is not asked.
    if (best >= 0) {
        Log(kUpdateResponseList, QStringLiteral("Have Best: %1").arg(best));
        // The separator goes in first, so that the suggestion inserted next lands above it.
        List.insert(0, ResponseListSeparator);
        insertAtTop(best);
    } else if (useClassifier && !candidates.isEmpty() && Doc.HasTokens()) {
        const int n = int(candidates.size());
        Log(kUpdateResponseList, QStringLiteral("Process Bayesian, count: %1").arg(n));
        if (n > 1) {
            ScoreResponses(Doc, candidates, Progress);
            Log(kUpdateResponseList, QStringLiteral("Sort"));
            // The stable sort keeps responses of equal relevance in the order they were collected.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const BayesDB *a, const BayesDB *b) { return a->Relevance > b->Relevance; });
        }
        const int minimum = settings.spnMinimumBayesianUsagePercent.Value();
        bool inserted = false;
        // Runs from the third best down to the best, because each insertion goes to the top. With
        // relevances 0.9, 0.6 and 0.2 and a minimum of 50, item 2 (20) is passed over, item 1 goes
        // above the separator, item 0 goes above item 1, and best ends as item 0.
        for (int k = qMin(3, n) - 1; k >= 0; --k) {
            BayesDB *db = candidates.at(k);
            // Relevance is a fraction and the setting a percentage; a value equal to the minimum
            // is accepted.
            if (minimum > db->Relevance * 100)
                continue;
            Log(kUpdateResponseList, QStringLiteral("Process Bayesian, processing item #%1").arg(k));
            if (!inserted) {
                List.insert(0, ResponseListSeparator);
                inserted = true;
            }
            best = db->ResponseIndex;
            insertAtTop(best);
        }
        // No candidate reached the minimum: the list stays without a separator and the default is
        // preselected.
        if (!inserted) {
            best = defaultIndex;
            Log(kUpdateResponseList, QStringLiteral("Set Best as Default: %1").arg(best));
        }
    } else {
        best = defaultIndex;
        Log(kUpdateResponseList, QStringLiteral("Set Best as Default: %1").arg(best));
    }

    BestIndex = best;
    Log(kUpdateResponseList, QStringLiteral("Count: %1, Best: %2").arg(List.size()).arg(best));
    Log(kUpdateResponseList, JoinLinesCRLF(List));
}

void InitBayesGlobals(DataModule &dm)
{
    Q_UNUSED(dm)
    LoadDefaultStopWords();
}
