// The Database window of the archive window: a local file or a server is
// tried before it is taken, kept in Kestrune.ARC and opened at once; a server
// that cannot be reached or a password typed in are refused; KESTRUNE_ARCHIVE
// still chooses. The servers are the suite's own test server.

#include "guifixture.h"
#include "modalsteps.h"
#include "serverfixture.h"

#include "archive/Archive.h"
#include "archive/Database.h"
#include "archive/archivechoice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <memory>

namespace {
const QString Database = QStringLiteral("kestrune_dialog");

QString ArcPath(const QString &dir)
{
    return QDir(dir).filePath(QLatin1String(ArchiveChoiceFileName));
}

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestDatabaseDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiFixture> fx;
    SilentPort silent;

    // Opens the Database window from the archive window, types text as the
    // file (server false) or the server and presses OK; true when the window
    // then closed.
    bool Choose(bool server, const QString &text)
    {
        bool closed = false;
        ModalSteps steps;
        steps.On(FormDatabase, [&] {
            (server ? FormDatabase->RadioButton2 : FormDatabase->RadioButton1)->click();
            (server ? FormDatabase->Edit2 : FormDatabase->Edit1)->setText(text);
            FormDatabase->BitBtn1->click();
            closed = !FormDatabase->isVisible();
            if (!closed)
                FormDatabase->close();
        });
        FormArchive->Button4->click();
        return steps.Done() && closed;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_SERVER();
        QVERIFY(FreshDatabase(Database));
        fx = std::make_unique<GuiFixture>();
        fx->CreateWindows();
    }
    void cleanupTestCase() { fx.reset(); }
    void init()
    {
        qunsetenv(ArchiveEnvironment);
        QFile::remove(ArcPath(fx->Dir()));
        FormArchive->close();
        FormMain->BitBtn7->click();
        fx->Messages.clear();
    }

    void triedBeforeTaken_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept"); // the line of Kestrune.ARC; empty: refused
        QTest::addColumn<QString>("reason");
        const QString uri = ServerLocation(ServerDriver::Postgres, Database).target;
        const QString odbc = "odbc:" + ServerLocation(ServerDriver::Odbc, Database).target;
        QTest::newRow("file") << false << "site.sqlite"
                              << "sqlite:{dir}/site.sqlite"
                              << "";
        QTest::newRow("file in a new folder") << false << "new/folder/site.sqlite"
                                              << "sqlite:{dir}/new/folder/site.sqlite"
                                              << "";
        QTest::newRow("server") << true << uri << uri << "";
        QTest::newRow("server through ODBC") << true << odbc << odbc << "";
        QTest::newRow("no server there")
            << true << "postgresql:///kestrune?host=/nonexistent-kestrune"
            << ""
            << "/nonexistent-kestrune";
        QTest::newRow("server that never answers")
            << true << "postgresql://postgres@127.0.0.1:{port}/kestrune"
            << ""
            << "timeout";
        QTest::newRow("password in the URI")
            << true << "postgresql://postgres:secret@localhost/kestrune"
            << ""
            << "password file (PGPASSFILE or ~/.pgpass)";
        QTest::newRow("password as a parameter") << true << uri + "&password=secret"
                                                 << ""
                                                 << "password file (PGPASSFILE or ~/.pgpass)";
        QTest::newRow("password for ODBC") << true << odbc + ";PWD=secret"
                                           << ""
                                           << "password file";
        QTest::newRow("no server at all") << true << "mysql://host/db"
                                          << ""
                                          << "postgresql://";
        QTest::newRow("no file") << false << " "
                                 << ""
                                 << "path";
    }
    void triedBeforeTaken()
    {
        QFETCH(bool, server);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(QString, reason);
        text.replace("{port}", QString::number(silent.Port()));
        kept.replace("{dir}", fx->Dir());
        const QString before = FormArchive->Label4->toolTip();

        QCOMPARE(Choose(server, text), !kept.isEmpty());
        if (kept.isEmpty()) {
            QCOMPARE(fx->Messages.size(), 1);
            QCOMPARE(fx->Messages[0].caption, QStringLiteral("Failure"));
            QVERIFY2(fx->Messages[0].text.startsWith("Cannot use this database !!!\n") &&
                         fx->Messages[0].text.contains(reason),
                     qPrintable(fx->Messages[0].text));
            QVERIFY(!QFile::exists(ArcPath(fx->Dir())));
            QCOMPARE(FormArchive->Label4->toolTip(), before);
            return;
        }
        QCOMPARE(fx->TakeTexts(), QStringList());
        QCOMPARE(Bytes(ArcPath(fx->Dir())), kept.toUtf8() + "\r\n");
        // The archive window works on it at once.
        QString error;
        const ArchiveLocation chosen = ChosenArchiveLocation(&error);
        QCOMPARE(error, QString());
        QCOMPARE(FormArchive->Label4->toolTip(), ArchivePlaceText(chosen));
        QCOMPARE(FormArchive->StringGrid1->rowCount(), 1);
        // The window shows the choice the next time.
        ModalSteps steps;
        bool shown = false;
        steps.On(FormDatabase, [&] {
            QLineEdit *edit = server ? FormDatabase->Edit2 : FormDatabase->Edit1;
            shown =
                (server ? FormDatabase->RadioButton2 : FormDatabase->RadioButton1)->isChecked() &&
                edit->text() == (server ? kept : QDir::toNativeSeparators(chosen.target));
            FormDatabase->BitBtn2->click();
        });
        FormArchive->Button4->click();
        QVERIFY(steps.Done());
        QVERIFY(shown);
    }

    void environmentStillChooses()
    {
        QString error;
        const ArchiveLocation stored{ArchiveLocation::Driver::Sqlite, fx->Dir() + "/stored.sqlite"};
        QVERIFY(WriteArchiveChoice(fx->Dir(), stored, &error));
        const QString path = fx->Dir() + "/environment.sqlite";
        qputenv(ArchiveEnvironment, "sqlite:" + path.toLocal8Bit());
        FormArchive->BitBtn5->click();
        QCOMPARE(FormArchive->Label4->toolTip(),
                 QDir::toNativeSeparators(path) + " (KESTRUNE_ARCHIVE)");

        ModalSteps steps;
        steps.On(FormDatabase, [&] {
            // Frame and client area apart by the platform's frame margins.
            const QPoint offset = FormDatabase->pos() - FormArchive->pos() - QPoint(620, 80);
            QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QString::number(offset.x())));
            QVERIFY(FormDatabase->ReadOnly());
            QVERIFY(!FormDatabase->BitBtn1->isEnabled());
            QVERIFY(!FormDatabase->RadioButton2->isEnabled());
            QVERIFY(FormDatabase->Edit1->isReadOnly());
            QCOMPARE(FormDatabase->Edit1->text(), QDir::toNativeSeparators(path));
            QVERIFY(FormDatabase->Label2->text().contains("KESTRUNE_ARCHIVE"));
            FormDatabase->BitBtn1Click();
            QVERIFY(FormDatabase->isVisible());
            QTest::keyClick(FormDatabase->Edit1, Qt::Key_Escape);
        });
        FormArchive->Button4->click();
        QVERIFY(steps.Done());
        QCOMPARE(ReadArchiveChoice(fx->Dir(), &error)->target, stored.target);
        QCOMPARE(fx->TakeTexts(), QStringList());
    }
};

QTEST_MAIN(TestDatabaseDialog)
#include "tst_databasedialog.moc"
