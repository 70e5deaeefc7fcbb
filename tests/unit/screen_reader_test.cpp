// The screen reader's text: what a blind player hears or feels of each
// picture, in order, once.
#include "host/common/screen_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/snapshots.hpp"

namespace kav {
namespace {

using host::ScreenReader;

/// A text screen with `text` written from row, column (code page 437).
struct Writing {
    int row;
    int column;
    std::string text;
};

Snapshot screen(const std::vector<Writing>& writings, int width = 80) {
    Snapshot snapshot = test::text_snapshot(width);
    for (const Writing& w : writings)
        for (std::size_t i = 0; i < w.text.size(); ++i)
            test::put(snapshot, w.row, w.column + static_cast<int>(i),
                      static_cast<std::uint8_t>(w.text[i]), 0x1E);
    return snapshot;
}

/// The same picture, waiting for the answer of line input `serial` that
/// starts at row, column, with the cursor behind `typed`.
Snapshot asking(Snapshot snapshot, std::uint64_t serial, int row, int column,
                const std::string& typed = "") {
    for (std::size_t i = 0; i < typed.size(); ++i)
        test::put(snapshot, row, column + static_cast<int>(i), static_cast<std::uint8_t>(typed[i]),
                  0x1E);
    snapshot.line_input = {serial, row, column};
    snapshot.cursor_visible = true;
    snapshot.cursor_row = row;
    snapshot.cursor_column = column + static_cast<int>(typed.size());
    return snapshot;
}

TEST(ScreenReader, ReadsANewScreenTopToBottomWithoutPaddingBoxesOrSymbols) {
    ScreenReader reader;
    const Snapshot menu = screen({
        {5, 25, " $ \x13 $  K A V A L O R I U M  $ \x13 $ "},
        {10, 15, "Premi:"},
        {14, 8, "F1   > per le istruzioni."},
        {16, 2, "\xDA\xC4\xC4\xBF \xB3 \xDB\xDB"},  // box-drawing and blocks only
        {20, 1, "        N.B.: Per interrompere il gioco premi '0'."},
        {23, 27, "Premi un tasto per continuare."},
    });
    EXPECT_EQ(reader.read(menu),
              "KAVALORIUM\n"
              "Premi:\n"
              "F1 > per le istruzioni.\n"
              "N.B.: Per interrompere il gioco premi '0'.\n"
              "Premi un tasto per continuare.\n");
    // The same picture again, or only its colours or blinking changed: nothing.
    Snapshot blinking = menu;
    for (Cell& cell : blinking.cells) cell.attribute = 0x9E;
    EXPECT_EQ(reader.read(menu), "");
    EXPECT_EQ(reader.read(blinking), "");
}

TEST(ScreenReader, WordsSpacedOutAreJoinedAndCodePage437BecomesUtf8) {
    EXPECT_EQ(ScreenReader::row_words("K A V A L O R I U M  -  I S T R U Z I O N I"),
              "KAVALORIUM - ISTRUZIONI");
    // Fewer than four single letters are words of their own.
    EXPECT_EQ(ScreenReader::row_words("quiz e poi a e i"), "quiz e poi a e i");
    EXPECT_EQ(ScreenReader::row_words("sar\xA0 di 500 $"), "sará di 500 $");
    EXPECT_EQ(ScreenReader::row_words("\xC9\xCD\xBB   \x18  "), "");
}

TEST(ScreenReader, ReadsOnlyTheNewTextOfAChangedRow) {
    ScreenReader reader;
    (void)reader.read(screen({{23, 1, "Anna"}, {19, 1, "\xB3 500$ \xB3"}}));
    // A second player's money and name beside the first's.
    EXPECT_EQ(reader.read(screen({{23, 1, "Anna"},
                                  {23, 24, "Bob"},
                                  {19, 1, "\xB3 500$ \xB3"},
                                  {19, 24, "\xB3 1200$ \xB3"}})),
              "1200$\nBob\n");
    // A row that changes its words is read again; a row blanked is silent.
    EXPECT_EQ(reader.read(screen({{23, 1, "Suono   > attivo."}, {19, 1, "\xB3 500$ \xB3"}})),
              "Suono > attivo.\n");
}

TEST(ScreenReader, QuestionComesLastAndTypingIsEchoedAsTyped) {
    ScreenReader reader;
    // The question's row is above the horse list in another picture, but
    // it is read after everything else, and its line stays open.
    Snapshot question = screen({{17, 5, "Anna,su che cavallo punti? "}, {20, 1, "Lista"}});
    EXPECT_EQ(reader.read(asking(question, 1, 17, 32)), "Lista\nAnna,su che cavallo punti? ");
    EXPECT_EQ(reader.read(asking(question, 1, 17, 32, "1")), "1");
    EXPECT_EQ(reader.read(asking(question, 1, 17, 32, "12")), "2");
    // Backspace: the answer as it stands now, on a line of its own.
    EXPECT_EQ(reader.read(asking(question, 1, 17, 32, "1")), "\n1");
    EXPECT_EQ(reader.read(asking(question, 1, 17, 32, "1 ")), " ");
    // Enter: the line ends, and the finished row is not read again.
    Snapshot answered = asking(question, 1, 17, 32, "1 3");
    answered.cursor_visible = false;
    EXPECT_EQ(reader.read(answered), "3\n");
    EXPECT_EQ(reader.read(answered), "");
}

TEST(ScreenReader, AQuestionAskedAgainIsReadAgain) {
    ScreenReader reader;
    const Snapshot question = screen({{10, 14, "Quanti giocatori (1-4)? "}});
    EXPECT_EQ(reader.read(asking(question, 1, 10, 38, "9")), "Quanti giocatori (1-4)? 9");
    // Enter, a beep, the answer blanked and the question again, all before
    // the next picture.
    EXPECT_EQ(reader.read(asking(question, 2, 10, 38)), "\nQuanti giocatori (1-4)? ");
    // Text that appears while the line is open comes first, then the
    // question and the answer so far once more.
    Snapshot with_message = asking(question, 2, 10, 38, "7");
    EXPECT_EQ(reader.read(with_message), "7");
    for (std::size_t i = 0; i < 5; ++i)
        test::put(with_message, 21, 18 + static_cast<int>(i), "Nomi!"[i], 0x4E);
    EXPECT_EQ(reader.read(with_message), "\nNomi!\nQuanti giocatori (1-4)? 7");
}

TEST(ScreenReader, TheNextQuestionOnARowBelowStartsALineOfItsOwn) {
    ScreenReader reader;
    const Snapshot count = screen({{10, 14, "Quanti giocatori (1-4)? "}});
    EXPECT_EQ(reader.read(asking(count, 1, 10, 38, "2")), "Quanti giocatori (1-4)? 2");
    const Snapshot name =
        screen({{10, 14, "Quanti giocatori (1-4)? 2"}, {12, 10, "COME TI CHIAMI GIOC.  1 ? "}});
    EXPECT_EQ(reader.read(asking(name, 2, 12, 36)), "\nCOME TI CHIAMI GIOC. 1 ? ");
}

TEST(ScreenReader, AnAnswerAndTheNextScreenInOnePictureReadThatScreenWhole) {
    ScreenReader reader;
    const Snapshot name = screen({{12, 10, "COME TI CHIAMI GIOC.  1 ? "}});
    EXPECT_EQ(reader.read(asking(name, 1, 12, 36, "A")), "COME TI CHIAMI GIOC. 1 ? A");
    // The last letter, Enter and the betting screen before the next picture.
    EXPECT_EQ(reader.read(screen({{2, 1, "AA $ 500"}, {12, 28, " 4 .  Speedy Gonzale"}})),
              "\nAA $ 500\n4 . Speedy Gonzale\n");
}

TEST(ScreenReader, AnAnswerTheHostDidNotSeeTypedIsEchoedFromTheConsole) {
    ScreenReader reader;
    const Snapshot question = screen({{17, 5, "AA,su che cavallo punti? "}});
    EXPECT_EQ(reader.read(asking(question, 1, 17, 30)), "AA,su che cavallo punti? ");
    // "7" and Enter, the beep, the answer blanked and the question again:
    // only the last picture is read.
    Snapshot again = asking(question, 2, 17, 30);
    again.line_answer = {1, "7"};
    EXPECT_EQ(reader.read(again), "7\nAA,su che cavallo punti? ");
}

TEST(ScreenReader, GraphicsScreenIsToldByItsDescriptionsOnly) {
    ScreenReader reader;
    (void)reader.read(screen({{14, 5, "Premi un tasto per farli partire."}}));
    Snapshot race = screen({{3, 1, "1\x18"}, {1, 15, "Pronti ..."}}, 40);
    race.graphics = true;
    race.descriptions = {{1, "Pronti ..."}};
    EXPECT_EQ(reader.read(race), "Pronti ...\n");
    race.descriptions = {{1, "Pronti ..."}, {2, "Via !!!!!!"}, {3, "In testa il 3"}};
    EXPECT_EQ(reader.read(race), "Via !!!!!!\nIn testa il 3\n");
    EXPECT_EQ(reader.read(race), "");
    // Back on a text screen everything on it is new, even a row that was
    // there before the race.
    Snapshot result = screen({{13, 12, "Ha vinto Turbine       "}}, 40);
    result.descriptions = race.descriptions;
    result.descriptions.push_back({4, "Paga Anna: 600 $"});
    EXPECT_EQ(reader.read(result), "Ha vinto Turbine\nPaga Anna: 600 $\n");
}

TEST(ScreenReader, NoLineTwiceInARow) {
    ScreenReader reader;
    EXPECT_EQ(reader.read(screen({{10, 1, "500$"}})), "500$\n");
    EXPECT_EQ(reader.read(screen({{19, 1, "500$"}})), "");
    EXPECT_EQ(reader.read(screen({{19, 1, "500$"}, {23, 1, "Bob"}})), "Bob\n");
}

TEST(ScreenReader, ARowWhoseFirstWordAloneChangedIsReadWhole) {
    ScreenReader reader;
    (void)reader.read(screen({{15, 8, "ANNA,sei  al  verde   !!!!!!"}}, 40));
    // The next ruined player's name over the first one's, the rest as it was.
    EXPECT_EQ(reader.read(screen({{15, 8, "DINO,sei  al  verde   !!!!!!"}}, 40)),
              "DINO,sei al verde !!!!!!\n");
    // A switch's state: the whole line, not a bare word.
    (void)reader.read(screen({{23, 7, "Suono   > attivo.   "}}));
    EXPECT_EQ(reader.read(screen({{23, 7, "Suono   > disattivo."}})), "Suono > disattivo.\n");
}

TEST(ScreenReader, AScrolledScreenIsNotReadAgain) {
    ScreenReader reader;
    std::vector<Writing> rows = {{2, 1, "ANNA $ 500"}, {7, 22, "-------- LISTA CAVALLI --------"}};
    for (int row = 17; row <= 23; ++row)
        rows.push_back(
            {row, 5, "GIOC" + std::to_string(row) + ",quanto punti su Turbine       ? 10"});
    (void)reader.read(screen(rows));
    rows.push_back({24, 1, "CARLA? "});
    EXPECT_EQ(reader.read(asking(screen(rows), 1, 24, 8, "99")), "CARLA? 99");
    // Enter on the bottom row scrolls everything up by one, a refusal asks
    // again there, and the start prompt comes: only those are new.
    std::vector<Writing> scrolled;
    for (const Writing& w : rows) scrolled.push_back({w.row - 1, w.column, w.text});
    scrolled.back().text = "CARLA? 99";
    scrolled.push_back({24, 1, "CARLA? "});
    scrolled.push_back({13, 5, "Premi un tasto."});
    Snapshot again = asking(screen(scrolled), 2, 24, 8);
    again.line_answer = {1, "99"};
    EXPECT_EQ(reader.read(again), "\nPremi un tasto.\nCARLA? ");
}

TEST(ScreenReader, WhatWasSaidOfAnEarlierScreenComesBeforeTheNextScreen) {
    ScreenReader reader;
    Snapshot race = screen({}, 40);
    race.graphics = true;
    race.screen = 3;
    (void)reader.read(race);
    // The finish said on the race, then the result screen and its payout,
    // all before the host looked again.
    Snapshot result = screen({{13, 12, "Ha vinto Turbine       "}}, 40);
    result.screen = 4;
    result.descriptions = {{1, "Arrivo: primo il 2 Turbine", 3}, {2, "Anna vince 600 $", 4}};
    EXPECT_EQ(reader.read(result),
              "Arrivo: primo il 2 Turbine\nHa vinto Turbine\nAnna vince 600 $\n");
    // A clear and the same text drawn again is a new screen, read again.
    result.screen = 5;
    EXPECT_EQ(reader.read(result), "Ha vinto Turbine\n");
}

TEST(ScreenReader, WrappedRowsAreReadAsTheirSentencesAndDecorationIsLeftOut) {
    ScreenReader reader;
    Snapshot page = screen({
        {4, 17, "K A V A L O R I U M  -  I S T R U Z I O N I"},
        {7, 22, "-------- LISTA CAVALLI --------"},
        {13, 1, "           All'inizio vorrei sapere quanti giocatori intendono parteci-"},
        {14, 1, "     pare e,successivamente,su che cavallo. Puntate!"},
        {16, 1, "     giocatori.Inizialmente il capitale sar\xA0 di"},
        {17, 1, "     500 $.Cercate di investirli bene !  N.B.: Per"},
        {20, 5, "$ $  TITOLO  $ $"},
    });
    page.continued[13] = true;  // row 14
    page.continued[16] = true;  // row 17
    EXPECT_EQ(reader.read(page),
              "KAVALORIUM - ISTRUZIONI\n"
              "LISTA CAVALLI\n"
              "All'inizio vorrei sapere quanti giocatori intendono partecipare "
              "e,successivamente,su che cavallo.\n"
              "Puntate!\n"
              "giocatori.\n"
              "Inizialmente il capitale sará di 500 $.\n"
              "Cercate di investirli bene ! N.B.: Per\n"
              "TITOLO\n");
    // Amounts keep their dollar sign.
    EXPECT_EQ(ScreenReader::row_words("ANNA $ 500 "), "ANNA $ 500");
}

TEST(ScreenReader, AnEditThatEmptiesTheAnswerSaysSo) {
    ScreenReader reader;
    const Snapshot question = screen({{17, 5, "ANNA,quanto punti? "}});
    EXPECT_EQ(reader.read(asking(question, 1, 17, 24, "12")), "ANNA,quanto punti? 12");
    EXPECT_EQ(reader.read(asking(question, 1, 17, 24, "1")), "\n1");
    EXPECT_EQ(reader.read(asking(question, 1, 17, 24)),
              std::string("\n") + ScreenReader::emptied_answer);
    // What is typed next starts a line of its own, and goes on there.
    EXPECT_EQ(reader.read(asking(question, 1, 17, 24, "4")), "\n4");
    EXPECT_EQ(reader.read(asking(question, 1, 17, 24, "40")), "0");
}

TEST(ScreenReader, RowsTheGameTellsInItsOwnWordsAreNotRead) {
    ScreenReader reader;
    Snapshot standings =
        screen({{7, 32, "Z E C C H I N O X"}, {19, 1, "\xB3 490$ \xB3"}, {23, 1, "ANNA"}});
    standings.told_rows = {9, 25};
    standings.descriptions = {{1, "ANNA ha 490 $"}};
    EXPECT_EQ(reader.read(standings), "ZECCHINOX\nANNA ha 490 $\n");
}

}  // namespace
}  // namespace kav
