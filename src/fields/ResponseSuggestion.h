#pragma once
// Response suggestion: which responses may answer a message, and which one to
// preselect (a response that claims the message by its rules or web-form
// subject, else the classifier's best ones, else the default response). Also
// the program-wide cache of the responses' BayesDB objects, training after a
// reply, and pruning them all.

#include "fields/Bayes.h"
#include "fields/MessageRules.h"

#include <QString>
#include <QStringList>
#include <functional>

class DataModule;

// The separator between the suggested responses and the full list.
extern const QString ResponseListSeparator;   // "-----"

// The cached object of the response; created (and cached) when missing.
BayesDB *GetResponseBayesDB(int ResponseIndex);
// Trains the response with the document when it has tokens.
void TrainResponseBayesDB(const BayesTokenDocument &Doc, int ResponseIndex);
// Frees every cached object (each writes its total when it changed).
void FreeAllBayesDBs();
// The number of cached objects.
int BayesDBCacheCount();

// Progress of OptimizeAllBayesDBs: the object, its response, a cancel flag,
// the number of responses and the number pruned so far.
using BayesOptimizeProgress =
    std::function<void(BayesDB &DB, int ResponseIndex, bool &Cancel, int Count, int Done)>;
// Prunes every response's statistics, in Name order.
void OptimizeAllBayesDBs(const BayesOptimizeProgress &Progress = BayesOptimizeProgress());

// Fills List with the encoded items of the responses that may answer the
// message (Name order; ProfileIndex < 0: any profile; Products: the Index
// texts of the products found in the message, or none) and sets BestIndex to
// the one to preselect. Suggested responses go above a "-----" separator.
// Fields: the message's subject and body (for the web-form subjects and the
// classifier) and what the responses' rules test.
void UpdateResponseList(int ProfileIndex, const QStringList *Products, const MsgFieldsForRuleEval &Message,
                        const BayesTokenDocument &Doc, QStringList &List, int &BestIndex,
                        const BayesScoreProgress &Progress = BayesScoreProgress());

// Loads the stop words.
void InitBayesGlobals(DataModule &dm);
