/*
 * Checks the product functions against the fixture's database: finding products in a text, joining
 * their fields into texts, converting between names and indexes, importing, saving and deleting,
 * and the cached look-ups. Tests add rows with AddProductRow, keep the indexes it returns, and
 * read results back through the functions or from dm->tblProducts. Requests for a window go
 * through the record dialogs, which a test replaces with a function of its own or, in the last
 * test, with the program's real windows. Failures show up either as messages in the prompter or as
 * a raised EVandorError.
 */
#include "RecordsFixture.h"
#include "WhenShown.h"
#include <QDialog>
#include "platform/ProgramServices.h"
#include "records/Contacts.h"
#include "shell/ui/ProgramComposition.h"
#include "fields/FieldSources.h"
#include "platform/Errors.h"
#include "settings/ProfileProductLists.h"
#include "settings/SettingsFile.h"

namespace {

class ProductsTest : public RecordsTest {
protected:
    // Locating the product makes it the table's current record, which Edit, the assignment and
    // Post then work on, in that order. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void SetProductField(int index, const char *field, const QString &value)
    {
        ASSERT_TRUE(dm->LocateProductByIndex(index));
        dm->tblProducts->Edit();
        dm->tblProducts->FieldByName(QLatin1String(field)).SetAsString(value);
        dm->tblProducts->Post();
    }
    // With true, inactive products are left out; the names come in the order of their indexes.
    QStringList Names()
    {
        QStringList names;
        GetProductList(names, true);
        return names;
    }
};

TEST_F(ProductsTest, DetectionFindsActiveProductsByKeywordOrName)
{
    // The empty keyword in the middle must be skipped. Every text contains the empty string, so
    // otherwise "nothing here" would find Widget.
    AddProductRow(QStringLiteral("Widget"), {QStringLiteral("wdg"), QString(), QStringLiteral("widgit")});
    // The only keyword is GP-1, so a text with "gadget pro" finds this product by its name.
    AddProductRow(QStringLiteral("Gadget Pro"), {QStringLiteral("GP-1")});
    AddProductRow(QStringLiteral("Old Thing"), {QStringLiteral("thing")}, false);
    AddProductRow(QStringLiteral("Sprocket"));
    // The fourth text mentions Sprocket first, but the result lists it last: the order is that of
    // the products, not of the text.
    const struct {
        const char *text, *found;
    } cases[] = {
        {"Does the WDG40 come in blue?", "Widget"},                // inside a longer word, other case
        {"my widgit broke", "Widget"},
        {"About the gadget pro and my sprocket", "Gadget Pro,Sprocket"},   // Index order, no trailing comma
        {"sprocket, gp-1 and widget", "Widget,Gadget Pro,Sprocket"},
        {"an old thing", ""},                                       // inactive, whatever its keywords
        {"nothing here", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetectProducts(QString::fromUtf8(c.text)), QLatin1String(c.found)) << c.text;
}

TEST_F(ProductsTest, FieldTextsJoinTheChosenProducts)
{
    // Beta gets a web page but no description, image or custom fields. The joined texts below must
    // pass over it without leaving an empty line or a stray separator.
    const int a = AddProductRow(QStringLiteral("Alpha"));
    const int b = AddProductRow(QStringLiteral("Beta"));
    const int c = AddProductRow(QStringLiteral("Gamma"));
    SetProductField(a, "Description", QStringLiteral("First"));
    SetProductField(c, "Description", QStringLiteral("Third"));
    SetProductField(a, "WebPage", QStringLiteral("http://a.com"));
    SetProductField(b, "WebPage", QStringLiteral("b.com"));
    SetProductField(a, "ImageFilename", QStringLiteral("/img/a.gif"));
    SetProductField(c, "ImageFilename", QStringLiteral("/img/c.gif"));
    // Custom fields are lines of name=value. Gamma's name is in lower case on purpose: asking for
    // "Price" finds both values.
    SetProductField(a, "CustomFields", QStringLiteral("Price=$1\r\nSize=S"));
    SetProductField(c, "CustomFields", QStringLiteral("price=$3"));
    // The text functions take indexes as decimal strings, the form used in stored lists.
    const QString A = QString::number(a), B = QString::number(b), C = QString::number(c);

    // Commas separate the names, with "and" before the last. In the final case 999 has no row and
    // "x" is no number; both are dropped before joining, so two names remain and no comma appears.
    const struct {
        QStringList products;
        const char *names;
    } sentences[] = {
        {{}, ""}, {{A}, "Alpha"}, {{A, B}, "Alpha and Beta"}, {{A, B, C}, "Alpha, Beta and Gamma"},
        {{A, QStringLiteral("999"), QStringLiteral("x"), C}, "Alpha and Gamma"},
    };
    for (const auto &s : sentences)
        EXPECT_EQ(GetProductNamesText(s.products), QLatin1String(s.names)) << s.products.join(QLatin1Char(',')).toStdString();

    const QStringList all{A, B, C};
    EXPECT_EQ(GetProductDescriptionsText(all, false), QStringLiteral("First\r\nThird"));
    // For HTML a <BR> is put after each line break; the line break itself stays.
    EXPECT_EQ(GetProductDescriptionsText(all, true), QStringLiteral("First\r\n<BR>Third"));
    EXPECT_EQ(GetProductWebPagesText(all, false, false), QStringLiteral("a.com\r\nb.com"));
    EXPECT_EQ(GetProductWebPagesText(all, false, true), QStringLiteral("http://a.com\r\nb.com"));
    // The number chooses the form: 0 gives plain file names, 2 gives IMG tags, and 1 gives no text
    // but adds the file names to the list passed in.
    EXPECT_EQ(GetProductImagesText(all, 0), QStringLiteral("/img/a.gif\r\n/img/c.gif"));
    EXPECT_EQ(GetProductImagesText(all, 2),
              QStringLiteral("<IMG alt=\"\" src=\"/img/a.gif\" align=baseline border=0>\r\n<P>"
                             "<IMG alt=\"\" src=\"/img/c.gif\" align=baseline border=0>"));
    // Starts with an entry to show that the images are appended and the caller's list is not
    // cleared.
    QStringList target{QStringLiteral("kept")};
    EXPECT_EQ(GetProductImagesText(all, 1, &target), QString());
    EXPECT_EQ(target, (QStringList{QStringLiteral("kept"), QStringLiteral("/img/a.gif"), QStringLiteral("/img/c.gif")}));
    EXPECT_EQ(GetProductCustomFieldText(all, QStringLiteral("Price")), QStringLiteral("$1 and $3"));
    EXPECT_EQ(GetProductCustomFieldText(all, QStringLiteral("Colour")), QString());

    // The field engine gets the same texts.
    EXPECT_EQ(Services().productSource->GetProductNamesText(all), QStringLiteral("Alpha, Beta and Gamma"));
}

TEST_F(ProductsTest, ListsConvertAndAnyProductStaysAsItIs)
{
    const int p2 = AddProductRow(QStringLiteral("Two"));
    const int p5 = AddProductRow(QStringLiteral("Five \"5\""));
    // Stored lists have a slash at both ends, while the conversion from names gives none there.
    // Converting back must ignore the empty pieces outside the outer slashes.
    const QString stored = QStringLiteral("/%1/%2/").arg(p2).arg(p5);
    QString out;
    QStringList list{QStringLiteral("old")};
    // "Nine" is unknown and is left out. The list is emptied before it is filled: "old" is gone
    // and just the two found products remain.
    ProductNamesToIndexes(QStringLiteral("Two,Nine,Five \"5\""), QStringLiteral(","), QStringLiteral("/"), out, &list);
    EXPECT_EQ(out, QStringLiteral("%1/%2").arg(p2).arg(p5));
    EXPECT_EQ(list.size(), 2);
    ProductIndexesToNames(stored, QStringLiteral("/"), QStringLiteral(","), out, nullptr);
    EXPECT_EQ(out, QStringLiteral("Two,Five \"5\""));

    // The text for any product is no name to look up: it passes through unchanged in both
    // directions, and the list ends up empty.
    ProductNamesToIndexes(AnyProductText, QStringLiteral(","), QStringLiteral("/"), out, &list);
    EXPECT_EQ(out, AnyProductText);
    EXPECT_TRUE(list.isEmpty());
    ProductIndexesToNames(AnyProductText, QStringLiteral("/"), QStringLiteral(","), out, nullptr);
    EXPECT_EQ(out, AnyProductText);

    // An empty list admits the product. Otherwise its index has to stand between two slashes:
    // "/2/5/" holds 5, "2/5" lacks the closing slash, and in "/25/" the 5 is only part of another
    // index.
    const struct {
        const char *list;
        bool in;
    } cases[] = {{"", true}, {"/2/5/", true}, {"2/5", false}, {"Any_Product", false}, {"/25/", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsProductInList(5, QLatin1String(c.list)), c.in) << c.list;

    // Only active products are listed, by Index.
    AddProductRow(QStringLiteral("Off"), {}, false);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Two"), QStringLiteral("Five \"5\"")}));
    // The profile side gets the same active products, but as indexes instead of names.
    QStringList indexes;
    Services().profileProductLists->FillProductList(indexes);
    EXPECT_EQ(indexes, (QStringList{QString::number(p2), QString::number(p5)}));
}

// The set-up wizard lists the products there are and hands back its list:
// the names already there stay as they are, the new ones are added.
TEST_F(ProductsTest, ImportOfNamesAddsTheNewNamesAndKeepsTheOthers)
{
    AddProductRow(QStringLiteral("Bob's \"Best\""));
    // The blank and the empty name are dropped. The quoted name is recognised as the one already
    // stored, so it is not added twice.
    ImportProductNames({QStringLiteral("  "), QStringLiteral("Alpha"), QString(), QStringLiteral("Bob's \"Best\""),
                        QStringLiteral("Gamma")});
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Bob's \"Best\""), QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    const int alpha = GetProductIndex(QStringLiteral("Alpha"));
    ASSERT_TRUE(dm->LocateProductByIndex(alpha));
    // An imported product gets its own name as its keyword, so it can be detected at once.
    EXPECT_EQ(dm->tblProducts->FieldByName(QStringLiteral("SearchAs")).AsString(), QStringLiteral("Alpha"));
    // Importing nothing leaves the three products in place.
    ImportProductNames({});
    EXPECT_EQ(Names().size(), 3);
}

TEST_F(ProductsTest, ImportReplacesTheLoneExampleProduct)
{
    const QStringList keywords{QStringLiteral("Widget")};
    // What makes this the example is its web page together with its name; the Widget saved near
    // the end has the same name and another page, and is kept.
    ASSERT_GT(SaveProduct(true, -1, QStringLiteral("Widget"), false, nullptr, &keywords, QString(), MakerWebSite,
                          QStringLiteral("example")),
              0);
    // Kept in the list, the example stays as it is, picture and all.
    ImportProductNames({QStringLiteral("Widget"), QStringLiteral("Gizmo")});
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Widget"), QStringLiteral("Gizmo")}));
    const int gizmo = GetProductIndex(QStringLiteral("Gizmo"));
    // Leaves Widget as the only product again, since the example is replaced only when it stands
    // alone.
    ASSERT_TRUE(DeleteProduct(gizmo, false));
    ASSERT_TRUE(dm->LocateProductByIndex(GetProductIndex(QStringLiteral("Widget"))));
    EXPECT_EQ(dm->tblProducts->FieldByName(QStringLiteral("WebPage")).AsString(), MakerWebSite);

    // Left out of the list, the lone example gives way to the user's products.
    ImportProductNames({QStringLiteral("Mine")});
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Mine")});

    // A "Widget" of the user's own (another web page) stays.
    ASSERT_GT(SaveProduct(true, -1, QStringLiteral("Widget"), false, nullptr, nullptr, QString(),
                          QStringLiteral("http://mine.example"), QString()),
              0);
    const int mine = GetProductIndex(QStringLiteral("Mine"));
    // Now the user's own Widget is alone in the table, so only its web page tells it from the
    // example.
    ASSERT_TRUE(DeleteProduct(mine, false));
    ImportProductNames({QStringLiteral("Other")});
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Widget"), QStringLiteral("Other")}));
}

TEST_F(ProductsTest, SavingEditingAndDeletingReportFailures)
{
    const QStringList keywords{QStringLiteral("k1"), QStringLiteral("k2")};
    // True with index -1 asks for a new row, and the return value is that row's index.
    const int p = SaveProduct(true, -1, QStringLiteral(" Spaced "), true, nullptr, &keywords,
                              QStringLiteral("/i.gif"), QStringLiteral("w"), QStringLiteral("d"));
    ASSERT_GT(p, 0);
    EXPECT_EQ(GetProductName(p), QStringLiteral(" Spaced "));   // names are kept as given
    // A null keyword list means "leave the keywords as they are", not "remove them": "K2" still
    // finds the product under its new name.
    EXPECT_EQ(SaveProduct(false, p, QStringLiteral("Renamed"), true, nullptr, nullptr, QString(), QString(), QString()),
              p);
    EXPECT_EQ(GetProductName(p), QStringLiteral("Renamed"));
    EXPECT_EQ(DetectProducts(QStringLiteral("about K2")), QStringLiteral("Renamed"));   // keywords kept

    // An index without a row gives -1 from saving and false from deleting, and each puts one
    // message before the user.
    EXPECT_EQ(SaveProduct(false, 999, QStringLiteral("X"), true, nullptr, nullptr, QString(), QString(), QString()), -1);
    EXPECT_FALSE(DeleteProduct(999, true));
    EXPECT_EQ(prompter.messages(),
              (QStringList{QStringLiteral("An error was encountered editing your product:\r\n\r\n"
                                          "Unable to locate the selected Product"),
                           QStringLiteral("An error was encountered:Unable to locate product")}));
    EXPECT_TRUE(DeleteProduct(p, true));
    // The name was looked up by this index just before, so an empty answer shows that deleting
    // also drops the remembered one.
    EXPECT_EQ(GetProductName(p), QString());
    EXPECT_EQ(GetProductIndex(QStringLiteral("Renamed")), -1);
}

TEST_F(ProductsTest, WizardCreatesWithThePresetName)
{
    QString preset;
    // Takes the place of the wizard and saves under the name it is handed. Returning true tells
    // CreateProduct that a product was saved, and it then answers with that product's index.
    dialogs.ProductWizard = [&](int index, bool isNew, const QString &name) {
        EXPECT_TRUE(isNew);
        EXPECT_EQ(index, -1);
        preset = name;
        return SaveProduct(true, -1, name, true, nullptr, nullptr, QString(), QString(), QString()) > 0;
    };
    const int p = CreateProduct(QStringLiteral("From Wizard"));
    EXPECT_EQ(preset, QStringLiteral("From Wizard"));
    EXPECT_EQ(GetProductName(p), QStringLiteral("From Wizard"));
    // The function refers to a local variable of this test, so it must not outlive it. Without a
    // wizard CreateProduct gives -1.
    dialogs.ProductWizard = nullptr;
    EXPECT_EQ(CreateProduct(QStringLiteral("x")), -1);
}

TEST_F(ProductsTest, ProductAndProfileLookUpsKeepTheirOwnLastAnswer)
{
    // The same name in both tables: a look-up in one must never answer from
    // the other's last look-up.
    const int product = AddProductRow(QStringLiteral("Alpha"));
    const int profile = AddProfileRow(QStringLiteral("Alpha"), 1);
    // With equal indexes a mix-up of the two tables would go unnoticed, so the test has no meaning
    // unless they differ.
    ASSERT_NE(product, profile);
    EXPECT_EQ(GetProductIndex(QStringLiteral("Alpha")), product);
    EXPECT_EQ(GetProfileIndex(QStringLiteral("Alpha")), profile);
    // Asked again after the profile look-up, which must not have replaced the product's remembered
    // answer.
    EXPECT_EQ(GetProductIndex(QStringLiteral("Alpha")), product);
    // No profile has this index, so the product's name must not come back here.
    EXPECT_EQ(GetProfileName(product), QString());
    EXPECT_EQ(GetProductName(product), QStringLiteral("Alpha"));
    EXPECT_EQ(GetProfileIndex(QStringLiteral("Alpha")), profile);

    // An unknown name is not remembered as known; a product saved later is
    // found.
    EXPECT_EQ(GetProductIndex(QStringLiteral("Gamma")), -1);
    const int gamma = AddProductRow(QStringLiteral("Gamma"));
    EXPECT_EQ(GetProductIndex(QStringLiteral("Gamma")), gamma);
}

// Names cached from one database are not served after (re)opening a database.
TEST_F(RecordsTest, OpeningADatabaseForgetsTheCachedNames)
{
    const int product = AddProductRow(QStringLiteral("Alpha"));
    // This look-up puts the name into the cache.
    ASSERT_EQ(GetProductName(product), QStringLiteral("Alpha"));
    // Changed behind the data module's back, as another database would hold it.
    dm->DBVdr().ExecSql(QStringLiteral("UPDATE Products SET Name = ? WHERE \"Index\" = ?"),
                        QVariantList{QStringLiteral("Beta"), product});
    // The old name proves that the answer came from the cache. Without this the last check would
    // say nothing about forgetting.
    EXPECT_EQ(GetProductName(product), QStringLiteral("Alpha"));
    // The same database is opened again, so the changed row is still there and only the cache can
    // make a difference.
    dm->CloseDatabase();
    dm->OpenDatabase(host.defaultPath, false);
    EXPECT_EQ(GetProductName(product), QStringLiteral("Beta"));
}

TEST_F(ProductsTest, EditingAnUnknownProductRaisesBeforeTheWizard)
{
    bool wizardRan = false;
    // The assignment is also the return value: the flag is set and the wizard counts as confirmed.
    dialogs.ProductWizard = [&](int, bool, const QString &) { return wizardRan = true; };
    try {
        EditProduct(4711);
        // Reached only when EditProduct returns normally, which would otherwise let the test pass
        // without an error raised.
        ADD_FAILURE() << "no error for an unknown product";
    } catch (const EVandorError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to locate the selected Product item"));
    }
    EXPECT_FALSE(wizardRan);
    dialogs.ProductWizard = nullptr;
}

// The program's own record windows answer every request with their window:
// cancelled, each ends as cancelled and writes nothing.
TEST_F(RecordsTest, TheProgramsRecordWindowsOpenTheirWindows)
{
    // A separate set of services, filled by the program's own composition; only its record dialogs
    // are put to use here.
    ProgramServices program;
    ProgramComposition composition;
    composition.Install(program);
    // Declared after the program and its composition, so it is destroyed before them.
    ScopedService<RecordDialogs> windows(&ProgramServices::recordDialogs, program.recordDialogs);
    const int product = AddProductRow(QStringLiteral("Alpha"));
    const int contact = AddContactRow({QStringLiteral("ann@example.com"), {}, {}, {}, {}, QStringLiteral("Ann")});

    QStringList shown;
    // Each use waits for one window, notes its name and cancels it. It must be called again before
    // every request, and before rather than after, because the request returns only when its
    // window has closed.
    auto cancelNext = [&shown] {
        WhenShown<QDialog>([&shown](QDialog &d) {
            shown << d.objectName();
            d.reject();
        });
    };
    cancelNext();
    EXPECT_FALSE(EditProduct(product));
    cancelNext();
    // Cancelling gives -1, the same answer as having no wizard at all.
    EXPECT_EQ(CreateProduct(QStringLiteral("New")), -1);
    // (The profile wizard, with its HTML editor, is tried with the engine's tests.)
    cancelNext();
    EditContactRecord(contact);
    // Creating and editing a product open the same window, so its name appears twice.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("dlgProductCreate"), QStringLiteral("dlgProductCreate"),
                                  QStringLiteral("dlgContactRecord")}));
    EXPECT_EQ(prompter.messages(), QStringList());
    // Only Alpha is there: the cancelled "New" left no row.
    EXPECT_EQ(Count(QStringLiteral("Products")), 1);
}

} // namespace
