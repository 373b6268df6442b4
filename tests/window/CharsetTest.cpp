// Lists in an 8-bit locale (ru_RU.CP1251): entries are shown decoded by the locale's character
// set, typed names are encoded in it, and a name it cannot hold is refused before any save.
#include "WindowTestSupport.h"

#include "Charset.h"

#include <QLineEdit>

using namespace keldora::test;

namespace {

// Анна, Борис, Вера, Глеб in CP1251, as lists from the old platform are written.
const std::vector<std::string> Names{"\xC0\xED\xED\xE0", "\xC1\xEE\xF0\xE8\xF1", "\xC2\xE5\xF0\xE0",
                                     "\xC3\xEB\xE5\xE1"};
const std::vector<std::string> Dates{"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990"};
const std::string NameBytes = "\xC0\xED\xED\xE0\r\n\xC1\xEE\xF0\xE8\xF1\r\n\xC2\xE5\xF0\xE0\r\n"
                              "\xC3\xEB\xE5\xE1\r\n";
const std::string DateBytes = "01.03.1990\r\n13.03.1990\r\n15.03.1990\r\n18.03.1990\r\n";

} // namespace

class CharsetTest : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void NamesAreShownInTheLocalesSet();
    void TypedNamesAreFoundInEitherCase_data();
    void TypedNamesAreFoundInEitherCase();
    void AddNameAppendsTheNameInTheLocalesSet();
    void ANameTheSetCannotHoldIsRefusedBeforeAnySave();
};

void CharsetTest::init() {
    QCOMPARE(keldora::LocaleCharset(), std::string("CP1251"));
    OpenWith(Names, Dates);
    QVERIFY(case_->TakeFailures().isEmpty());
}

void CharsetTest::cleanup() {
    CloseWindow();
}

void CharsetTest::NamesAreShownInTheLocalesSet() {
    const QStringList shown{"Анна", "Борис", "Вера", "Глеб"};
    QCOMPARE(
        (QStringList{ShownText(*Box(*form_, "ComboBox4")), ShownText(*Box(*form_, "ComboBox1")),
                     ShownText(*Box(*form_, "ComboBox2")), ShownText(*Box(*form_, "ComboBox3"))}),
        shown);
    for (const keldora::NameBox* box : {Box(*form_, "ComboBox1"), Box(*form_, "ComboBox2"),
                                        Box(*form_, "ComboBox3"), Box(*form_, "ComboBox4")})
        QCOMPARE(ItemTexts(*box), shown);
    // The entries themselves stay the file's bytes.
    QCOMPARE(Box(*form_, "ComboBox1")->Text(), Names[1]);
}

void CharsetTest::TypedNamesAreFoundInEitherCase_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("as listed") << "Вера";
    QTest::newRow("in lower case") << "вера";
    QTest::newRow("in upper case") << "ВЕРА";
}

void CharsetTest::TypedNamesAreFoundInEitherCase() {
    QFETCH(QString, typed);
    keldora::NameBox& box = *Box(*form_, "ComboBox1");
    box.setFocus();
    box.lineEdit()->selectAll();
    TypeKeys(box, typed.left(typed.size() - 1));
    case_->TakeFailures();
    TypeKeys(box, typed.right(1));
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker2")), QString("1990-03-15 14:47:29"));
    QCOMPARE(ShownText(box), typed);
}

void CharsetTest::AddNameAppendsTheNameInTheLocalesSet() {
    TypeOver(*Box(*form_, "ComboBox4"), "Пётр");
    case_->TakeFailures();
    QTest::mouseClick(Button(*form_, "Button3"), Qt::LeftButton);
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(case_->ReadBytes("name.txt"), NameBytes + "\xCF\xB8\xF2\xF0\r\n");
    QCOMPARE(case_->ReadBytes("date.txt"), DateBytes + "01.03.1990\r\n");
    QCOMPARE(ItemTexts(*Box(*form_, "ComboBox2")).last(), QString("Пётр"));
    // The new entry is found again by what the user types.
    TypeOver(*Box(*form_, "ComboBox3"), "пётр");
    QVERIFY(case_->TakeFailures().size() == 3);
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker4")), QString("1990-03-01 15:08:32"));
}

void CharsetTest::ANameTheSetCannotHoldIsRefusedBeforeAnySave() {
    // It says how such a name can be kept.
    const QString refusal = "The character U+03A9 cannot be stored in the character set CP1251. "
                            "To keep such a name, start the program in a UTF-8 locale, for "
                            "example with LC_ALL=C.UTF-8.";
    TypeOver(*Box(*form_, "ComboBox4"), "Ωмега");
    // Every lookup of the typed text says why it can never be listed.
    QCOMPARE(case_->TakeFailures(), QList<Failure>(5, Failure{ExpectedTitle(), refusal}));
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker1")), QString("1990-03-01 14:41:09"));

    QTest::mouseClick(Button(*form_, "Button3"), Qt::LeftButton);
    QCOMPARE(case_->TakeFailures(), (QList<Failure>{{ExpectedTitle(), refusal}}));
    QCOMPARE(case_->ReadBytes("name.txt"), NameBytes);
    QCOMPARE(case_->ReadBytes("date.txt"), DateBytes);
    QCOMPARE(form_->People().nameList.size(), std::size_t{4});
    QCOMPARE(ItemTexts(*Box(*form_, "ComboBox4")).size(), 4);

    // Changing the row's date by hand still marks a comparison row whose text cannot be stored.
    TypeOver(*Box(*form_, "ComboBox2"), "Ω");
    case_->TakeFailures();
    StepDay(*Picker(*form_, "DateTimePicker3"), Qt::Key_Up);
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Anonimus"));
}

KELDORA_WINDOW_TEST_MAIN(CharsetTest)
#include "CharsetTest.moc"
