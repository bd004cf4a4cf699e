/*
 * Checks the routines that turn mail text into records and back, mainly through tables of input
 * and expected output that a loop runs with a trace naming the failing case. Address text is split
 * into a display name and a bare address, formatted again with quoting and read back, so parser
 * and formatter have to agree on quotes and brackets. Person names, inline-attachment references
 * and subject prefixes are handled in the same way. The rest covers message, server and postal
 * records and the rule that picks a port. The tests share no state, so their order doesn't matter.
 */
#include "TestUtil.h"
#include "shared/MailRecords.h"
#include "shared/PostalAddress.h"

namespace {
// Literals are decoded as UTF-8 here, so the tables can hold plain char pointers.
QString Q(const char *s) { return QString::fromUtf8(s); }
}

// ---- Addresses ------------------------------------------------------------------

TEST(MailRecordsAddress, MakeSmtpAddressSplitsNameAndAddress)
{
    struct Case {
        const char *address, *name;
        const char *wantName, *wantAddress;
    } cases[] = {
        {"Ann Lee <ann@example.com>", "", "Ann Lee", "ann@example.com"},
        {"  Ann Lee   <ann@example.com>", "", "Ann Lee", "ann@example.com"},
        {"\"Lee, Ann\" <ann@example.com>", "", "Ann Lee", "ann@example.com"},
        {"Lee, Ann <ann@example.com>", "", "Ann Lee", "ann@example.com"},
        {"Ann Lee [ann@example.com]", "", "Ann Lee", "ann@example.com"},
        {"<MAILTO:ann@example.com>", "", "", "ann@example.com"},
        {"<mailto:ann@example.com>", "", "", "ann@example.com"},
        // Without brackets a "MAILTO:" prefix stays.
        {"MAILTO:ann@example.com", "", "", "MAILTO:ann@example.com"},
        {"ann@example.com", "", "", "ann@example.com"},
        // No "@" and no brackets: the text is both address and name.
        {"Support Desk", "", "Support Desk", "Support Desk"},
        // A given name wins over the one in the text; an address as name does not.
        {"Ann Lee <ann@example.com>", "The Boss", "The Boss", "ann@example.com"},
        {"Ann Lee <ann@example.com>", "ann@example.com", "Ann Lee", "ann@example.com"},
        {"ann@example.com", "  \"Lee, Ann\"  ", "Ann Lee", "ann@example.com"},
        // Malformed texts give something harmless.
        {"", "", "", ""},
        {"<>", "", "", ""},
        {"ann@example.com>", "", "", "ann@example.com>"},
        {"Ann <", "", "Ann", "Ann <"},
        {"[", "", "", "["},
    };
    // An opening bracket without its partner doesn't enclose an address: for "Ann <" the whole
    // text becomes the address, while the name still ends before the bracket.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.address) + " | " + c.name);
        const SmtpAddress a = MakeSmtpAddress(Q(c.address), Q(c.name));
        EXPECT_EQ(a.Name, Q(c.wantName));
        EXPECT_EQ(a.Address, Q(c.wantAddress));
    }
}

TEST(MailRecordsAddress, SetFromTextTrimsAndKeepsAGivenName)
{
    SmtpAddress a;
    SetSmtpAddressFromText(a, Q("  Ann Lee <ann@example.com>\r\n"));
    EXPECT_EQ(a.Name, Q("Ann Lee"));
    EXPECT_EQ(a.Address, Q("ann@example.com"));

    // The record's name is input as well as output: one that is already set stays and just the
    // address is replaced. A record that is used again has to be cleared first if it should take
    // the new name.
    a.Name = Q("Kept");
    SetSmtpAddressFromText(a, Q("Other <other@example.com>"));
    EXPECT_EQ(a.Name, Q("Kept"));
    EXPECT_EQ(a.Address, Q("other@example.com"));

    ClearSmtpAddress(a);
    EXPECT_TRUE(a.Name.isEmpty());
    EXPECT_TRUE(a.Address.isEmpty());
}

TEST(MailRecordsAddress, HasAndNoSmtpAddress)
{
    // The first test needs an "@" after at least one character, the second needs text without any
    // "@". They aren't opposites: "@example.com" fails both, so code mustn't use one as the
    // negation of the other.
    struct Case {
        const char *address;
        bool has, none;
    } cases[] = {
        {"ann@example.com", true, false},
        {"@example.com", false, false}, // "@" first: neither test holds
        {"a@", true, false},
        {"Support Desk", false, true},
        {"", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        SmtpAddress a;
        a.Address = Q(c.address);
        EXPECT_EQ(HasSmtpAddress(a), c.has);
        EXPECT_EQ(NoSmtpAddress(a), c.none);
    }
}

TEST(MailRecordsAddress, FormatNameAddress)
{
    // Blanks around the address are dropped. A name that equals the address, ignoring case, adds
    // nothing and is left out. An address that already has its brackets comes back trimmed,
    // without a second name, and an empty address gives an empty text even when there is a name.
    struct Case {
        const char *address, *name, *want;
    } cases[] = {
        {"ann@example.com", "Ann Lee", "Ann Lee <ann@example.com>"},
        {"  ann@example.com ", "Ann Lee", "Ann Lee <ann@example.com>"},
        {"ann@example.com", "", "ann@example.com"},
        {"ann@example.com", "ANN@EXAMPLE.COM", "ann@example.com"},
        {" Ann <ann@example.com> ", "Ann", "Ann <ann@example.com>"},
        {"", "Ann Lee", ""},
        // Names with a comma or a double quote are quoted, inner quotes and
        // backslashes escaped, so a comma-separated list keeps them whole.
        {"ann@example.com", "Lee, Ann", "\"Lee, Ann\" <ann@example.com>"},
        {"ann@example.com", "Ann \"Red\" Lee", "\"Ann \\\"Red\\\" Lee\" <ann@example.com>"},
        {"ann@example.com", "Sales, R\\D", "\"Sales, R\\\\D\" <ann@example.com>"},
        // Every RFC 5322 special in a name quotes it, so no part of the name
        // can be read as the address.
        {"ann@example.com", "R\\D", "\"R\\\\D\" <ann@example.com>"},
        {"support@example.com", "Support <evil@attacker.example", "\"Support <evil@attacker.example\" <support@example.com>"},
        {"ann@example.com", ">x", "\">x\" <ann@example.com>"},
        {"js@example.com", "J. Smith", "\"J. Smith\" <js@example.com>"},
        {"ann@example.com", "Ann (Sales)", "\"Ann (Sales)\" <ann@example.com>"},
        {"ann@example.com", "Team: Ann; Bob", "\"Team: Ann; Bob\" <ann@example.com>"},
        {"ann@example.com", "[Ann]", "\"[Ann]\" <ann@example.com>"},
        {"ann@example.com", "Ann Lee-O'Neil & Co", "Ann Lee-O'Neil & Co <ann@example.com>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.address) + " | " + c.name);
        EXPECT_EQ(FormatNameAddress(Q(c.address), Q(c.name)), Q(c.want));
    }
    EXPECT_EQ(FormatSmtpAddress(MakeSmtpAddress(Q("ann@example.com"), Q("Ann"))), Q("Ann <ann@example.com>"));
}

TEST(MailRecordsAddress, QuotedNamesReadBackAsWritten)
{
    // Names without a comma come back exactly; a comma name is turned round as
    // every "Last, First" name is.
    const struct {
        const char *name, *readBack;
    } cases[] = {
        {"Ann \"Red\" Lee", "Ann \"Red\" Lee"},
        {"Dept \\ \"Q\"", "Dept \\ \"Q\""},
        {"Lee, Ann", "Ann Lee"},
        {"O\"Brien, Pat", "Pat O\"Brien"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Writing escapes quotes and backslashes inside the name and reading undoes it, so Ann
        // "Red" Lee survives the round trip. A comma inside the quotes still turns the name round:
        // "Lee, Ann" is written whole and read back as Ann Lee.
        const QString text = FormatNameAddress(Q("pat@example.com"), Q(c.name));
        SmtpAddress a;
        SetSmtpAddressFromText(a, text);
        EXPECT_EQ(a.Name, Q(c.readBack));
        EXPECT_EQ(a.Address, Q("pat@example.com"));
    }
}

TEST(MailRecordsAddress, BareAddressHonoursQuotedNames)
{
    // Brackets inside a quoted name are text, so the search for the address has to pass over the
    // quoted part, and an escaped quote doesn't end that part. Taking the first bracket pair would
    // return something that merely belongs to the name. In the first four cases the quoted text
    // itself holds an address, and the name comes out empty.
    struct Case {
        const char *text, *address, *name;
    } cases[] = {
        {"\"Support <evil@attacker.example\" <support@example.com>", "support@example.com", ""},
        {"\">evil@attacker.example\" <ann@example.com>", "ann@example.com", ""},
        {"\"Ann [evil@attacker.example]\" <ann@example.com>", "ann@example.com", ""},
        {"\"Quote \\\" <evil@attacker.example>\" <ann@example.com>", "ann@example.com", ""},
        {"\"Sales Team\" [sales@example.com]", "sales@example.com", "Sales Team"},
        {"Ann <ann@example.com>", "ann@example.com", "Ann"},
        {"Ann <MAILTO:ann@example.com>", "ann@example.com", "Ann"},
        // Unquoted, the address is the last one in brackets.
        {"Support <evil@attacker.example <support@example.com>", "support@example.com", "Support"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExtractBareAddress(Q(c.text)), Q(c.address));
        EXPECT_EQ(ExtractNamePart(Q(c.text)), Q(c.name));
        const SmtpAddress a = MakeSmtpAddress(Q(c.text), Q(""));
        EXPECT_EQ(a.Address, Q(c.address));
    }
    // Written and read back, a name full of specials gives the same address.
    const QString written = FormatNameAddress(Q("support@example.com"), Q("Support <evil@attacker.example"));
    EXPECT_EQ(ExtractBareAddress(written), Q("support@example.com"));
}

TEST(MailRecordsAddress, NameAndAddressParts)
{
    // Outer quotes go even when just one of the pair is there, along with blanks and line ends;
    // text that is an address gives no name.
    EXPECT_EQ(CleanDisplayName(Q("  \"Ann Lee\"  ")), Q("Ann Lee"));
    EXPECT_EQ(CleanDisplayName(Q("\"Ann Lee")), Q("Ann Lee"));
    EXPECT_EQ(CleanDisplayName(Q("Ann Lee\"")), Q("Ann Lee"));
    EXPECT_EQ(CleanDisplayName(Q("ann@example.com")), Q(""));
    EXPECT_EQ(CleanDisplayName(Q(" \r\n")), Q(""));
    EXPECT_EQ(CleanDisplayName(Q("\"")), Q(""));

    EXPECT_EQ(ExtractNamePart(Q("Ann [ann@example.com]")), Q("Ann"));
    // With both kinds of bracket present, the name ends at the angle bracket; the square ones
    // belong to the address.
    EXPECT_EQ(ExtractNamePart(Q("Ann <x[y]@example.com>")), Q("Ann"));
    EXPECT_EQ(ExtractNamePart(Q("Plain Name")), Q("Plain Name"));

    EXPECT_TRUE(HasAddressBrackets(Q("a <b>")));
    EXPECT_TRUE(HasAddressBrackets(Q("a [b]")));
    // The opening bracket has to come before the closing one, and both have to be there.
    EXPECT_FALSE(HasAddressBrackets(Q(">a<")));
    EXPECT_FALSE(HasAddressBrackets(Q("a <b")));
    EXPECT_FALSE(HasAddressBrackets(Q("a b>")));
}

TEST(MailRecordsAddress, DomainsAndWildcards)
{
    // The first flag picks the whole domain or just its first label. The second normalises the
    // case to lower case with a capital first letter, so mail.EXAMPLE.com becomes
    // Mail.example.com. Text without "@" is treated as the domain itself, and an address that ends
    // in "@" gives an empty one.
    EXPECT_EQ(ExtractEmailDomain(Q("ann@Mail.Example.COM"), true, false), Q("Mail.Example.COM"));
    EXPECT_EQ(ExtractEmailDomain(Q("ann@Mail.Example.COM"), false, false), Q("Mail"));
    EXPECT_EQ(ExtractEmailDomain(Q("ann@mail.EXAMPLE.com"), true, true), Q("Mail.example.com"));
    EXPECT_EQ(ExtractEmailDomain(Q("no-at-sign"), true, true), Q("No-at-sign"));
    EXPECT_EQ(ExtractEmailDomain(Q("ann@"), true, true), Q(""));
    EXPECT_EQ(ExtractLastDotPart(Q("mail.example.org")), Q("org"));
    EXPECT_EQ(ExtractLastDotPart(Q("localhost")), Q("localhost"));
    EXPECT_EQ(DomainWildcard(Q("ann@EXAMPLE.com")), Q("*@Example.com"));

    const QStringList list = {Q("bob@example.net"), Q("*@example.com")};
    EXPECT_TRUE(AddressInList(MakeSmtpAddress(Q("Ann@ExAmPle.COM"), Q("")), list, false, true));
    EXPECT_FALSE(AddressInList(MakeSmtpAddress(Q("Ann@ExAmPle.COM"), Q("")), list, true, false));
    EXPECT_TRUE(AddressInList(MakeSmtpAddress(Q("BOB@example.net"), Q("")), list, true, false));
    EXPECT_FALSE(AddressInList(MakeSmtpAddress(Q("bob@example.org"), Q("")), list, true, true));
    EXPECT_FALSE(AddressInList(MakeSmtpAddress(Q("bob@example.net"), Q("")), QStringList(), true, true));

    EXPECT_TRUE(IsExchangeAddress(Q("/o=Org/ou=Site/cn=Recipients/cn=ann")));
    EXPECT_FALSE(IsExchangeAddress(Q("/cn=ann@example.com")));
    EXPECT_FALSE(IsExchangeAddress(Q("ann")));
}

// ---- Person names -----------------------------------------------------------------

TEST(MailRecordsNames, SplitPersonName)
{
    // Both results are empty when the text doesn't pass as a name, as with "user_123" or the two
    // letters of "Al"; an accepted single word becomes the first name. Particles such as van der,
    // de and von begin the last name: "jan van der berg" gives Jan and van der berg, with the
    // particles left in lower case. Without a particle the last word alone is the last name.
    struct Case {
        const char *full, *first, *last;
    } cases[] = {
        {"Ann Lee", "Ann", "Lee"},
        {"Dr. Ann Lee", "Ann", "Lee"},
        {"Lee, Ann", "Ann", "Lee"},
        {"J.Lee", "J.", "Lee"},
        {"J.R.Lee", "J.R.", "Lee"},
        {"jan van der berg", "Jan", "van der berg"},
        {"Anna de Vries", "Anna", "de Vries"},
        {"Hans von Bergen", "Hans", "von Bergen"},
        {"Mr Tom", "Tom", ""},
        {"Mrs. ann lee", "Ann", "Lee"},
        {"Attn: Ann Lee", "Ann", "Lee"},
        {"Professor Ann Lee", "Ann", "Lee"},
        {"ann marie lee", "Ann", "Lee"}, // middle words dropped
        {"Al", "", ""},                  // single word of two characters
        {"user_123", "", ""},
        {"Jean-Luc", "", ""},
        {"ann", "Ann", ""},
        {"Lee.", "Lee.", ""},
        {"", "", ""},
        {"   ", "", ""},
        {",", "", ""},
        {"Mr ", "", ""},
        // Honorifics that end in a letter match only a whole word.
        {"Siri Hansen", "Siri", "Hansen"},
        {"Sir Ian Holm", "Ian", "Holm"},
        {"Doctorow Cory", "Doctorow", "Cory"},
        {"Doctor Who", "Who", ""},
        {"Professorson Max", "Professorson", "Max"},
        {"Sir", "", ""},
        // Blanks-ending honorifics need the blank; "Dr." takes glued names.
        {"Drake Bell", "Drake", "Bell"},
        {"Dr.Ann Lee", "Ann", "Lee"},
        {"Missy Elliott", "Missy", "Elliott"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.full);
        // The outputs start with junk, so a path that returns without setting them shows up; they
        // have to be emptied even for empty text.
        QString first = Q("junk"), last = Q("junk");
        SplitPersonName(Q(c.full), first, last);
        EXPECT_EQ(first, Q(c.first));
        EXPECT_EQ(last, Q(c.last));
        EXPECT_EQ(GetFirstName(Q(c.full)), Q(c.first));
        EXPECT_EQ(GetLastName(Q(c.full)), Q(c.last));
    }
}

TEST(MailRecordsNames, CommaNamesJoinAndLooks)
{
    // The parts around the comma are trimmed, swapped and given a capital first letter. With
    // nothing before the comma the text comes back unchanged, and with nothing after it just the
    // comma goes.
    EXPECT_EQ(ReverseCommaName(Q("lee ,  ann")), Q("Ann Lee"));
    EXPECT_EQ(ReverseCommaName(Q(",Ann")), Q(",Ann"));
    EXPECT_EQ(ReverseCommaName(Q("Ann Lee")), Q("Ann Lee"));
    EXPECT_EQ(ReverseCommaName(Q("Lee,")), Q("Lee"));
    // The first letter is raised and the rest is left alone, so mcLee becomes McLee and not Mclee.
    // An empty part adds no blank.
    EXPECT_EQ(JoinPersonName(Q("ann"), Q("mcLee")), Q("Ann McLee"));
    EXPECT_EQ(JoinPersonName(Q(""), Q("lee")), Q("Lee"));
    EXPECT_EQ(JoinPersonName(Q("ann"), Q("")), Q("Ann"));
    EXPECT_EQ(JoinPersonName(Q(""), Q("")), Q(""));

    EXPECT_TRUE(LooksLikePersonName(Q("  Ann Lee ")));
    EXPECT_FALSE(LooksLikePersonName(Q("Al Lee")));    // 6 characters
    EXPECT_FALSE(LooksLikePersonName(Q("AnnMarieLee"))); // no blank
    EXPECT_FALSE(LooksLikePersonName(Q("ann lee@example.com")));
}

// ---- Inline-attachment references --------------------------------------------------

TEST(MailRecordsCid, MakeAndParseReferences)
{
    // A reference is "CID//", the content id without its angle brackets, "///" and the file name.
    // Without an id the "///" goes too, giving CID//photo.jpg. A file that isn't inline is stored
    // as its bare name, so an id passed with it is lost and can't be parsed back.
    struct Case {
        const char *file;
        bool isCid;
        const char *id;
        const char *ref;
        const char *parsedId; // what parsing gives back
    } cases[] = {
        {"photo.jpg", true, "<abc>", "CID//abc///photo.jpg", "abc"},
        {"photo.jpg", true, "abc", "CID//abc///photo.jpg", "abc"},
        {"photo.jpg", true, "", "CID//photo.jpg", ""},
        {"photo.jpg", true, "<>", "CID//photo.jpg", ""},
        {"photo.jpg", false, "abc", "photo.jpg", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.id);
        const QString ref = MakeCidReference(Q(c.file), c.isCid, Q(c.id));
        EXPECT_EQ(ref, Q(c.ref));
        QString file, id = Q("junk");
        // Starts as the opposite of the expected value, as id starts with junk, so the parser has
        // to set both.
        bool isCid = !c.isCid;
        ParseCidReference(ref, file, isCid, id);
        EXPECT_EQ(file, Q(c.file));
        EXPECT_EQ(isCid, c.isCid);
        EXPECT_EQ(id, Q(c.parsedId));
        EXPECT_EQ(IsCidReference(ref), c.isCid);
        EXPECT_EQ(CidReferenceFileName(ref), Q(c.file));
        EXPECT_EQ(CidReferenceId(ref), Q(c.parsedId));
    }
    // Blanks around a stored reference are dropped; the prefix is case-sensitive.
    EXPECT_EQ(CidReferenceFileName(Q("  CID//x///a b.png \r\n")), Q("a b.png"));
    EXPECT_FALSE(IsCidReference(Q("cid//x///a.png")));
    EXPECT_EQ(CidReferenceFileName(Q("cid//x///a.png")), Q("cid//x///a.png"));
}

// ---- Subjects -------------------------------------------------------------------------

TEST(MailRecordsSubject, StripAndNormalizePrefixes)
{
    // The normalised form is a prefix, a blank and the stripped subject. The prefix depends on how
    // the subject starts: "RE:" or "FW:", written in capitals. Any other start gives an empty
    // prefix but keeps the blank, so "Fwd: Hello" becomes " Hello", and code that compares or
    // shows this text has to expect the leading blank.
    struct Case {
        const char *subject, *stripped, *normalized;
    } cases[] = {
        {"Re: FW: re:Hello", "Hello", "RE: Hello"},
        {"RE: Re: Hello", "Hello", "RE: Hello"},
        {"FW: RE: Hello", "Hello", "FW: Hello"},
        {"Fwd: Hello", "Hello", " Hello"},
        {"Hello", "Hello", " Hello"},
        {"  re: Hello  ", "Hello", " Hello"}, // the prefix test looks at the untrimmed text
        {"Remarks", "Remarks", " Remarks"},
        {"RE:", "", "RE: "},
        {"", "", " "},
        {"Hello RE: there", "Hello RE: there", " Hello RE: there"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subject);
        EXPECT_EQ(StripSubjectPrefixes(Q(c.subject)), Q(c.stripped));
        EXPECT_EQ(NormalizeSubjectPrefix(Q(c.subject)), Q(c.normalized));
    }
}

TEST(MailRecordsSubject, MegabytesOfPrefixesAreStrippedInOnePass)
{
    // Cutting the prefixes off one copy at a time takes hours on this.
    QString subject;
    // 12 characters holding three prefixes, with and without a blank after the colon. The loop
    // adds 174763 copies, which makes about half a million prefixes.
    const QString chain = Q("RE: Fw:fwd: ");
    while (subject.size() < 2 * 1024 * 1024)
        subject += chain;
    EXPECT_EQ(StripSubjectPrefixes(subject + Q("Invoice")), Q("Invoice"));
    // RE without a colon is no prefix, so it stays as the subject after the normalised "RE: ".
    EXPECT_EQ(NormalizeSubjectPrefix(subject + Q("RE")), Q("RE: RE"));
    EXPECT_EQ(StripSubjectPrefixes(subject), Q(""));
}

// ---- Records -----------------------------------------------------------------------------

TEST(MailRecordsRecords, MessagesAndServerSettings)
{
    // For a message that isn't HTML the body also becomes the plain text. An HTML body isn't
    // converted: its plain text is what the caller passed, and stays empty if that was empty. A
    // caller that wants a text version of an HTML message has to supply it.
    const OutgoingMessage plain = MakeOutgoingMessage(Q("S"), Q("Body"), Q(""), false, Q("utf-8"), true);
    EXPECT_EQ(plain.PlainTextBody, Q("Body"));
    EXPECT_TRUE(plain.Urgent);
    EXPECT_EQ(OutgoingMessagePlainText(plain), Q("Body"));

    const OutgoingMessage html = MakeOutgoingMessage(Q("S"), Q("<b>Hi</b>"), Q(""), true, Q("utf-8"), false);
    EXPECT_EQ(html.PlainTextBody, Q(""));
    EXPECT_EQ(OutgoingMessagePlainText(html), Q(""));
    EXPECT_EQ(OutgoingMessagePlainText(MakeOutgoingMessage(Q("S"), Q("<b>Hi</b>"), Q("Hi"), true, Q(""), false)), Q("Hi"));

    OutgoingMessage m = MakePlainOutgoingMessage(Q("S"), Q("B"), true);
    EXPECT_EQ(m.PlainTextBody, Q("B"));
    EXPECT_FALSE(m.HTMLFormat);
    EXPECT_TRUE(m.CharSet.isEmpty());
    ClearOutgoingMessage(m);
    EXPECT_TRUE(m.Subject.isEmpty() && m.Body.isEmpty() && m.PlainTextBody.isEmpty() && m.CharSet.isEmpty());
    EXPECT_FALSE(m.HTMLFormat || m.Urgent);

    const PopServerSettings pop = DefaultPopServerSettings();
    EXPECT_EQ(pop.Port, 110);
    EXPECT_FALSE(pop.UseSSL);
    EXPECT_TRUE(pop.Server.isEmpty());
    const SmtpServerSettings smtp = DefaultSmtpServerSettings();
    EXPECT_EQ(smtp.Port, 25);
    EXPECT_FALSE(smtp.UseAuth);
    EXPECT_FALSE(smtp.UseSSL);

    const SmtpServerSettings s = MakeSmtpServerSettings(Q("smtp.x"), true, Q("u"), Q("p"), true, 465);
    EXPECT_EQ(s.Server, Q("smtp.x"));
    EXPECT_TRUE(s.UseAuth && s.UseSSL);
    EXPECT_EQ(s.Port, 465);
    EXPECT_EQ(MakePopServerSettings(Q("pop.x"), Q("u"), Q("p"), true, 995).Port, 995);

    PostalAddress v = MakeVdrAddress(Q("Ann"), Q("Lee"), Q("Co"), Q("1 Road"), Q("NL"), Q("1"), Q("2"), Q("3"));
    EXPECT_EQ(v.Company, Q("Co"));
    EXPECT_EQ(v.Fax, Q("3"));
    ClearVdrAddress(v);
    EXPECT_TRUE(v.FirstName.isEmpty() && v.Fax.isEmpty() && v.Address.isEmpty());
}

// A server's port follows its encryption switch only from the usual port of
// the other choice (or none); a port of the user's own stays.
TEST(MailRecordsPorts, PortFollowsTheEncryptionFromTheUsualPortOnly)
{
    // A port changes when it is 0 or the usual port for the opposite choice of the same server
    // kind. POP3 going to encryption turns 110 into 995, while IMAP leaves 110 alone because its
    // own pair is 143 and 993. 587 is in neither place of the SMTP pair 25 and 465, so it stays
    // whichever way the switch goes.
    struct Case {
        MailServerKind kind;
        bool encrypted;
        int port, expected;
    };
    const Case cases[] = {
        {MailServerKind::Pop3, true, 110, 995},  {MailServerKind::Pop3, false, 995, 110},
        {MailServerKind::Pop3, true, 995, 995},  {MailServerKind::Pop3, true, 1110, 1110},
        {MailServerKind::Pop3, false, 1995, 1995}, {MailServerKind::Pop3, true, 0, 995},
        {MailServerKind::Imap, true, 143, 993},  {MailServerKind::Imap, false, 993, 143},
        {MailServerKind::Imap, false, 110, 110}, {MailServerKind::Imap, false, 0, 143},
        {MailServerKind::Smtp, true, 25, 465},   {MailServerKind::Smtp, false, 465, 25},
        {MailServerKind::Smtp, true, 587, 587},  {MailServerKind::Smtp, false, 587, 587},
        {MailServerKind::Smtp, true, 2525, 2525}, {MailServerKind::Smtp, true, 995, 995},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PortForEncryption(c.kind, c.encrypted, c.port), c.expected)
            << int(c.kind) << " " << c.encrypted << " " << c.port;
}
