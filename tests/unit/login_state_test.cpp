#include "rules/login_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rules::NavigationOutcome;
using rules::watchNavigation;

namespace {

struct Navigation {
    bool loggedInBefore;
    std::u16string address;
    NavigationOutcome outcome;
    bool loggedInAfter;
};

void expectNavigation(const Navigation &n)
{
    bool signedIn = n.loggedInBefore;
    EXPECT_EQ(watchNavigation(signedIn, n.address), n.outcome);
    EXPECT_EQ(signedIn, n.loggedInAfter);
}

// For failure traces: non-ASCII units show as '?'.
std::string printable(const std::u16string &text)
{
    std::string out;
    for (char16_t unit : text)
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

// Puts `word` into each part of an address in turn.
std::vector<std::u16string> addressesContaining(const std::u16string &word)
{
    return {
        u"https://" + word + u".example.test/uiClassRoom/",
        u"https://classroom.example.test/ui/" + word + u"/index",
        u"https://classroom.example.test/ui?next=" + word + u"&x=1",
        u"https://classroom.example.test/ui#/" + word,
    };
}

}  // namespace

TEST(LoginState, AsciiUpperMapsOnlyAsciiLetters)
{
    // '`' and '{' sit right beside 'a' and 'z'; the others have Unicode capitals that must not be used.
    EXPECT_EQ(rules::asciiUpper(u"`az{ @AZ[ 09 \u00e4\u00df\u0131\uff45"), u"`AZ{ @AZ[ 09 \u00e4\u00df\u0131\uff45");
    EXPECT_EQ(rules::asciiUpper(u""), u"");
}

TEST(LoginState, KeywordsInEveryLetterCaseAndEveryPartOfTheAddress)
{
    const std::vector<std::u16string> signIn = {u"evaluation", u"EVALUATION", u"Evaluation", u"eVaLuAtIoN"};
    const std::vector<std::u16string> loginPage = {u"qrlogin", u"QRLOGIN", u"qrLogin", u"QrLoGiN"};
    for (const auto &word : signIn) {
        for (const auto &address : addressesContaining(word)) {
            SCOPED_TRACE(printable(address));
            expectNavigation({false, address, NavigationOutcome::SignedIn, true});
            expectNavigation({true, address, NavigationOutcome::Nothing, true});
        }
    }
    for (const auto &word : loginPage) {
        for (const auto &address : addressesContaining(word)) {
            SCOPED_TRACE(printable(address));
            expectNavigation({true, address, NavigationOutcome::Minimise, true});
            expectNavigation({false, address, NavigationOutcome::Nothing, false});
        }
    }
}

TEST(LoginState, StateTableEdgeCases)
{
    const std::vector<Navigation> table = {
        // Both keywords: the flag decides which one counts, never both.
        {false, u"https://a.test/evaluation?back=qrLogin", NavigationOutcome::SignedIn, true},
        {true, u"https://a.test/evaluation?back=qrLogin", NavigationOutcome::Minimise, true},
        {false, u"", NavigationOutcome::Nothing, false},
        {true, u"", NavigationOutcome::Nothing, true},
        // Look-alikes: full-width letters, a dotless i, percent escapes.
        {false, u"https://a.test/\uff25\uff36\uff21\uff2c\uff35\uff21\uff34\uff29\uff2f\uff2e", NavigationOutcome::Nothing, false},
        {true, u"https://a.test/\uff31\uff32\uff2c\uff2f\uff27\uff29\uff2e", NavigationOutcome::Nothing, true},
        {false, u"https://a.test/evaluat\u0131on", NavigationOutcome::Nothing, false},
        {true, u"https://a.test/qrlog\u0131n", NavigationOutcome::Nothing, true},
        {false, u"https://a.test/%45VALUATION", NavigationOutcome::Nothing, false},
        {true, u"https://a.test/%51RLOGIN", NavigationOutcome::Nothing, true},
        // A keyword cut by other characters does not count.
        {false, u"https://a.test/evalu-ation", NavigationOutcome::Nothing, false},
        {true, u"https://a.test/qr/login", NavigationOutcome::Nothing, true},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(printable(row.address));
        expectNavigation(row);
    }
}

TEST(LoginState, LoginPageBeforeSignInNeverMinimises)
{
    bool signedIn = false;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(watchNavigation(signedIn, u"https://a.test/uiClassRoom/qrLogin"), NavigationOutcome::Nothing);
    EXPECT_FALSE(signedIn);
}

TEST(LoginState, KeywordAtTheEndOfAVeryLongAddress)
{
    const std::u16string prefix = u"https://a.test/?q=" + std::u16string(2 * 1024 * 1024, u'x');
    bool signedIn = false;
    EXPECT_EQ(watchNavigation(signedIn, prefix + u"Evaluatio"), NavigationOutcome::Nothing);
    EXPECT_EQ(watchNavigation(signedIn, prefix + u"Evaluation"), NavigationOutcome::SignedIn);
    EXPECT_EQ(watchNavigation(signedIn, prefix + u"qrLogin"), NavigationOutcome::Minimise);
}

TEST(LoginState, WholeRunWithTwoSignOuts)
{
    const std::vector<std::pair<std::u16string, NavigationOutcome>> run = {
        {u"http://classroom.kelvora.test/uiClassRoom/qrLogin", NavigationOutcome::Nothing},
        {u"http://classroom.kelvora.test/uiClassRoom/evaluation/list", NavigationOutcome::SignedIn},
        {u"http://classroom.kelvora.test/uiClassRoom/evaluation/detail?id=7", NavigationOutcome::Nothing},
        {u"http://classroom.kelvora.test/uiClassRoom/qrLogin", NavigationOutcome::Minimise},
        {u"http://classroom.kelvora.test/uiClassRoom/evaluation/list", NavigationOutcome::Nothing},
        {u"http://classroom.kelvora.test/uiClassRoom/qrLogin?expired=1", NavigationOutcome::Minimise},
    };
    bool signedIn = false;
    for (const auto &[address, outcome] : run) {
        SCOPED_TRACE(printable(address));
        EXPECT_EQ(watchNavigation(signedIn, address), outcome);
    }
    EXPECT_TRUE(signedIn);
}
