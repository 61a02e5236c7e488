/*
 * Checks token codes, token values, line counts and messages by scanning short shader snippets.
 * The tests go through Scan, which runs one complete scan and gathers its tokens, or Codes, which
 * keeps just the codes. Scanner state and prismorlval are shared by the process, so a scan sets
 * its error sink first, copies each value before the next Lex call, and clears the sink at the
 * end.
 */
#include "Runtime/Shaders/PrismorScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrismorParser.hpp"
#include "Runtime/Shaders/ShaderErrors.h"

namespace
{
struct Token
{
    int code;
    std::string text; // ID, STRING, PROPREF
    float number = 0;
    int value = 0;
};

std::vector<Token> Scan(const std::string& source, ShaderErrors* errors = nullptr, int* finalLine = nullptr)
{
    PrismorScanner::SetErrors(errors);
    PrismorScanner::BeginText(source.data(), source.size());
    std::vector<Token> tokens;
    for (int code; (code = PrismorScanner::Lex()) != 0;)
    {
        Token t{code, ""};
        if (code == ID || code == STRING || code == PROPREF)
        {
            // ReleaseText has to follow the copy into t.text: these three token kinds hand over
            // memory that the caller gives back.
            t.text = prismorlval.s;
            PrismorScanner::ReleaseText(prismorlval.s);
        }
        else if (code == NUMBER)
            t.number = prismorlval.f;
        else
            t.value = prismorlval.i;
        tokens.push_back(t);
    }
    // The counter is read while the scan is still open, before EndText.
    if (finalLine)
        *finalLine = PrismorScanner::GetLine();
    PrismorScanner::EndText();
    PrismorScanner::SetErrors(nullptr);
    return tokens;
}

std::vector<int> Codes(const std::string& source)
{
    std::vector<int> codes;
    for (const Token& t : Scan(source))
        codes.push_back(t.code);
    return codes;
}
} // namespace

TEST(PrismorScanner, KeywordsIgnoreCaseAndLongerIdentifiersWin)
{
    EXPECT_EQ(Codes("SHADER shader Shader Shaders"), (std::vector<int>{SHADER, SHADER, SHADER, ID}));
    EXPECT_EQ(Codes("#line5 _Color"), (std::vector<int>{ID, ID}));
    std::vector<Token> t = Scan("[_Color] [a b(1,2).c] [ x]");
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0].code, PROPREF);
    EXPECT_EQ(t[0].text, "_Color");
    EXPECT_EQ(t[1].text, "a b(1,2).c");
    EXPECT_EQ(t[2].code, '[');
}

TEST(PrismorScanner, Numbers)
{
    // Exponents are not part of a number: 1e5 splits into NUMBER 1 and ID e5. A minus followed by
    // a blank stands alone, so seven words give eight tokens.
    std::vector<Token> t = Scan("-1.5 2. .5 -.5 1e5 - 1");
    std::vector<int> codes;
    for (const Token& k : t)
        codes.push_back(k.code);
    EXPECT_EQ(codes, (std::vector<int>{NUMBER, NUMBER, NUMBER, NUMBER, NUMBER, ID, '-', NUMBER}));
    EXPECT_FLOAT_EQ(t[0].number, -1.5f);
    EXPECT_FLOAT_EQ(t[1].number, 2.0f);
    EXPECT_FLOAT_EQ(t[2].number, 0.5f);
    EXPECT_FLOAT_EQ(t[3].number, -0.5f);
    EXPECT_EQ(t[5].text, "e5");
}

TEST(PrismorScanner, StatesChangeTheVocabulary)
{
    // A texture stage knows sources; "Previous  Alpha" with two blanks is a source and an identifier.
    EXPECT_EQ(Codes("SetTexture Previous Alpha Previous  Alpha One }  One"),
              (std::vector<int>{SETTEXTURE, COMBINESOURCE, COMBINESOURCE, ID, ONE, '}', BLENDFACTOR}));
    std::vector<Token> t = Scan("SetTexture Primary Alpha");
    EXPECT_EQ(t[1].value, 7);
    // A property reference keeps the compare state.
    EXPECT_EQ(Codes("ZTest [_Z] Less Less"), (std::vector<int>{ZTEST, PROPREF, COMPAREFUNC, ID}));
    // A lone 0 is a mask, while the longer match 01 is a NUMBER; RGBX falls to ID because X is no
    // channel letter.
    EXPECT_EQ(Codes("ColorMask 0 ColorMask 01 ColorMask RGBX ColorMask GrabPass"),
              (std::vector<int>{COLORMASK, COLORMASKBITS, COLORMASK, NUMBER, COLORMASK, ID, COLORMASK, GRABPASS}));
    t = Scan("ColorMask rgA");
    // The letters combine as bits, in either case: rgA gives 8 + 4 + 1 = 13.
    EXPECT_EQ(t[1].value, 8 | 4 | 1);
    // After a texture default without a block the scanner stays in the stage state.
    EXPECT_EQ(Codes("2D Color } Color"), (std::vector<int>{TEXDIMENSION, ID, '}', COLOR}));
    EXPECT_EQ(Codes("Bind Color Color"), (std::vector<int>{BIND, CHANNEL, COLOR}));
    t = Scan("Bind Attr15");
    EXPECT_EQ(t[1].value, 27);
    EXPECT_EQ(Codes("Fog { Off Exp2 } Off"), (std::vector<int>{FOG, '{', FOGMODE, FOGMODE, '}', FALSE}));
    EXPECT_EQ(Codes("Stencil { Pass Zero Always } Pass"),
              (std::vector<int>{STENCIL, '{', STENCILPASS, STENCILOP, COMPAREFUNC, '}', PASS}));
    // The brace and x yield no token while a mode is awaited; after the first Emission the normal
    // vocabulary is back.
    EXPECT_EQ(Codes("ColorMaterial { x Emission Emission"),
              (std::vector<int>{COLORMATERIAL, COLORMATERIALMODE, EMISSION}));
    // The explicit length 24 keeps the NUL inside the string. It is skipped while a mode is
    // awaited, whereas after Shader a NUL ends the scan.
    EXPECT_EQ(Codes(std::string("ColorMaterial \0 Emission", 24)), (std::vector<int>{COLORMATERIAL, COLORMATERIALMODE}));
}

TEST(PrismorScanner, LinesCommentsAndStrings)
{
    int line = 0;
    // Six line feeds take the counter from 1 to 7: those inside the string and the block comment
    // count, a CR LF pair counts once, and a lone CR not at all.
    std::vector<Token> t = Scan("\"a\nb\"\r\n\n\r// x\n/* \r\n \n */", nullptr, &line);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "a\nb");
    EXPECT_EQ(line, 7);
    EXPECT_EQ(Codes("/* a /* b */ c */ x"), (std::vector<int>{ID}));
    EXPECT_EQ(Codes("/* a */ */"), (std::vector<int>{'*', '/'}));
    EXPECT_EQ(Codes(std::string("Shader \0 Pass", 13)), (std::vector<int>{SHADER}));

    ShaderErrors errors;
    Scan("x\n/* never closed", &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.GetErrors().begin()->message, "Parse error: Block comment not closed (EOF in comment)");
    EXPECT_EQ(errors.GetErrors().begin()->line, 2);
}

TEST(PrismorScanner, Directives)
{
    ShaderErrors errors;
    int line = 0;
    Scan("#line 4 2\nx\n", &errors, &line);
    // Blanks between the digits are ignored: 4 2 is read as 42, the line of x, and the line feed
    // after x makes 43.
    EXPECT_EQ(line, 43);
    // A line number past the int range saturates, and counting on from there does not overflow.
    Scan("#line 99999999999999\nx\n\n", &errors, &line);
    EXPECT_EQ(line, 0x7FFFFFFF);
    Scan("a\n#warning  look here\nb\n#error bad\n", &errors, &line);
    EXPECT_EQ(line, 5);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors.GetErrors().begin()->message, "bad");
    EXPECT_EQ(errors.GetErrors().begin()->line, 4);
    EXPECT_EQ(errors.GetErrors().rbegin()->message, "look here");
    EXPECT_EQ(errors.GetErrors().rbegin()->line, 2);
    EXPECT_TRUE(errors.GetErrors().rbegin()->warning);

    struct Case
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"#line 12", "Parse error: EOF in #LINE directive"},
        {"#warning\nx", "Parse error: #warning not terminated"},
        {"#error text without end", "Parse error: #error not terminated"},
    };
    for (const Case& c : cases)
    {
        // A fresh list per case keeps the count at exactly one. The unterminated directive yields
        // no token, not even for the x on the following line.
        ShaderErrors e;
        EXPECT_TRUE(Scan(c.text, &e).empty()) << c.text;
        ASSERT_EQ(e.size(), 1u) << c.text;
        EXPECT_EQ(e.GetErrors().begin()->message, c.message);
    }
}
