// Qt's standard dialogs speak German once the translations are installed.
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <memory>

#include "app/common/translations.h"

using namespace tavo;

// Installs the German translations once for the whole run, then builds each standard dialog in its
// Qt-drawn form without showing it and reads the texts of its button box. A last test installs
// again and counts the translators the application owns.
class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InstallGermanTranslations(*QCoreApplication::instance())); }

    void standardDialogsSpeakGerman_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("font") << "font";
        QTest::newRow("colour") << "colour";
        QTest::newRow("file") << "file";
    }

    // The English button texts of the dialogs must not show.
    void standardDialogsSpeakGerman() {
        QFETCH(QString, kind);
        std::unique_ptr<QDialog> dialog;
        if (kind == "font") {
            auto* d = new QFontDialog;
            // A native dialog draws its buttons outside the widget tree, where findChild could not
            // reach them.
            d->setOption(QFontDialog::DontUseNativeDialog);
            dialog.reset(d);
        } else if (kind == "colour") {
            auto* d = new QColorDialog;
            d->setOption(QColorDialog::DontUseNativeDialog);
            dialog.reset(d);
        } else {
            auto* d = new QFileDialog;
            d->setOption(QFileDialog::DontUseNativeDialog);
            dialog.reset(d);
        }
        const auto* box = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(box != nullptr);
        QStringList texts;
        // The mnemonic mark would break the comparison: "&Abbrechen" has to read "Abbrechen".
        for (const QAbstractButton* b : box->buttons()) texts << b->text().remove(u'&');
        QVERIFY2(texts.contains("Abbrechen"), qPrintable(texts.join(", ")));
        QVERIFY2(!texts.contains("Cancel"), qPrintable(texts.join(", ")));
    }

    void installingTwiceKeepsOneTranslator() {
        QVERIFY(InstallGermanTranslations(*QCoreApplication::instance()));
        // The translator is looked for among the application's children. The installation in
        // initTestCase and the one above must together leave a single one.
        QCOMPARE(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    }
};

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
