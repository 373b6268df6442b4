// The window and the command line on one list: what keldora-cli saved while the window was open
// is kept by the window's Add name, and shown in its boxes.
#include "WindowTestSupport.h"

using namespace keldora::test;

namespace {

const std::vector<std::string> Names{"Anna", "Boris", "Vera", "Gleb"};
const std::vector<std::string> Dates{"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990"};

QStringList Texts(const TForm1& form) {
    return {ShownText(*Box(form, "ComboBox4")), ShownText(*Box(form, "ComboBox1")),
            ShownText(*Box(form, "ComboBox2")), ShownText(*Box(form, "ComboBox3"))};
}

} // namespace

class ManyWritersTest : public WindowTest {
    Q_OBJECT

private slots:
    void init() { OpenWith(Names, Dates); }
    void cleanup() { CloseWindow(); }

    void AddNameKeepsWhatTheCommandLineSaved();
};

void ManyWritersTest::AddNameKeepsWhatTheCommandLineSaved() {
    const QStringList texts = Texts(*form_);
    for (int i = 1; i <= 5; ++i) {
        // In this test's locale, as the window.
        const ProgramRun add =
            RunProgram(KELDORA_CLI_PROGRAM,
                       {"add", "Cli " + std::to_string(i), "1991-01-0" + std::to_string(i)},
                       {.environment = {}});
        QCOMPARE(add.end.exitStatus, 0);
    }
    TypeOver(*Box(*form_, "ComboBox4"), "Dmitri");
    case_->TakeFailures();
    Click(Button(*form_, "Button3"));
    QVERIFY(case_->TakeFailures().isEmpty());

    QCOMPARE(case_->ReadBytes("name.txt"),
             std::string("Anna\r\nBoris\r\nVera\r\nGleb\r\nCli 1\r\nCli 2\r\nCli 3\r\nCli 4\r\n"
                         "Cli 5\r\nDmitri\r\n"));
    QCOMPARE(case_->ReadBytes("date.txt"),
             std::string("01.03.1990\r\n13.03.1990\r\n15.03.1990\r\n18.03.1990\r\n01.01.1991\r\n"
                         "02.01.1991\r\n03.01.1991\r\n04.01.1991\r\n05.01.1991\r\n01.03.1990\r\n"));
    const QStringList names{"Anna",  "Boris", "Vera",  "Gleb",  "Cli 1",
                            "Cli 2", "Cli 3", "Cli 4", "Cli 5", "Dmitri"};
    for (const keldora::NameBox* box : {Box(*form_, "ComboBox1"), Box(*form_, "ComboBox2"),
                                        Box(*form_, "ComboBox3"), Box(*form_, "ComboBox4")})
        QCOMPARE(ItemTexts(*box), names);
    QCOMPARE(ItemTexts(*DateListBox(*form_)).size(), 10);
    // The rows keep what they showed.
    QCOMPARE(Texts(*form_), (QStringList{"Dmitri", texts[1], texts[2], texts[3]}));
    // A person the command line added can be chosen, with its own date.
    ClickEntry(OpenList(*Box(*form_, "ComboBox2")), 6);
    QCOMPARE(ShownDate(*Picker(*form_, "DateTimePicker3")), QDate(1991, 1, 3));
}

KELDORA_WINDOW_TEST_MAIN(ManyWritersTest)
#include "ManyWritersTest.moc"
