/*
 * Checks, on a real PostgreSQL server, which factories and logon options the application builds
 * for a product with a source database and no destination. The instance is not run, only queried
 * before and after a logon. It is then released to see the global references cleared.
 */
#include <gtest/gtest.h>

#include "app/UDBConvertApp.h"
#include "app/UVellmar.h"
#include "db/UDBLogon.h"
#include "db/UPostgresDBLogonOption.h"
#include "db/UUniConnection.h"
#include "session/USessionObjectFactory.h"
#include "support/UPgTestSupport.h"
#include "support/UTestSupport.h"

namespace {
class DBConvertAppPg : public TPgTest {
protected:
    // Releases the instance also when an ASSERT ends the test early, so that the next test can
    // create its own.
    void TearDown() override { TConvertApp::ReleaseInstance(); }
};
}  // namespace

TEST_F(DBConvertAppPg, FactoriesAreBuiltAndTheServerVersionShowsOnceLoggedOn) {
    TestSupport::UseScratchHome();
    InitializeCoreUnits();
    TVellmar& app = TVellmar::Instance("vellmar", {"logfile="});
    ASSERT_NE(app.SourceDBObjectFactory(), nullptr);
    EXPECT_EQ(AppRefs::SourceDBObjectFactory, app.SourceDBObjectFactory());
    EXPECT_EQ(app.DestDBObjectFactory(), nullptr);
    EXPECT_EQ(app.SourceConvertObjectFactory()->Connection(),
              &app.SourceDBObjectFactory()->GetConnection());
    EXPECT_EQ(app.DestConvertObjectFactory()->Connection(), nullptr);
    EXPECT_EQ(AppRefs::SessionObjectFactory, &app.SessionObjectFactory());
    EXPECT_TRUE(app.SessionObjectFactory().IsSessionFile("export.ula"));
    EXPECT_NE(dynamic_cast<TPostgresDBLogonOption*>(app.SourceLogonOption()), nullptr);
    EXPECT_EQ(app.DestLogonOption(), nullptr);
    EXPECT_EQ(app.SourceDBInfo(), "");
    EXPECT_EQ(app.GetSystemInfo().find("Source DB Version: "), std::string::npos);

    TDBLogon& logon = app.SourceDBObjectFactory()->GetDBLogon();
    ASSERT_TRUE(logon.LogonByParams(PgTest::LogonParams("postgres")));
    std::string version = logon.Connection().ServerVersion();
    EXPECT_EQ(app.SourceDBInfo(), "DB Type: Postgres\r\nVersion: " + version);
    std::string info = app.GetSystemInfo();
    // 21 is the length of the line break (2) plus "Source DB Version: " (19), so the comparison
    // covers the end of the text: the version must be the last line.
    EXPECT_EQ(info.substr(info.size() - version.size() - 21), "\r\nSource DB Version: " + version);
    EXPECT_EQ(app.DestDBInfo(), "");

    TConvertApp::ReleaseInstance();
    EXPECT_EQ(AppRefs::SourceDBObjectFactory, nullptr);
    EXPECT_EQ(AppRefs::SessionObjectFactory, nullptr);
}
