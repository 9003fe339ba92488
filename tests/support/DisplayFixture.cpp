#include "support/DisplayFixture.h"

#include "display/Display.h"
#include "interface/Engine.h"
#include "platform/sound/Bass.h"

void DisplayFixture::SetUp()
{
    config.Size = sizeof config;
    config.Title = title;
    config.ApplicationName = application;
    config.CommandLine = commandLine;
    config.ShowCommand = SW_SHOW;
    config.Width = 640;
    config.Height = 480;
    config.BitsPerPixel = 32;
    TheEngine.Config = &config;
    TheEngine.ApplicationName = application;
    TheEngine.Banner = banner;
    TheEngine.ShowCommand = config.ShowCommand;
    TheEngine.Width = config.Width;
    TheEngine.Height = config.Height;
    TheEngine.BitsPerPixel = config.BitsPerPixel;
    TheEngine.TextureDepth = config.BitsPerPixel;
    TheEngine.ZBufferDepth = config.BitsPerPixel;
    UseDrivers({FakeDriver::Primary()});
    AnswerDialog();
    CreateEngineWindow();
}

void DisplayFixture::TearDown()
{
    SetDialogPresenterForTesting({});
    BASS_Free();
}

void DisplayFixture::UseDrivers(std::vector<FakeDriver> drivers)
{
    graphics.reset();
    graphics = std::make_unique<FakeGraphics>(std::move(drivers));
}

void DisplayFixture::AnswerDialog(std::function<void(DialogSession &)> script)
{
    SetDialogPresenterForTesting([this, script](DialogSession &session) {
        ++dialogOpenings;
        if (script)
            script(session);
        if (!session.Ended())
            session.PressEnter();
    });
}

void DisplayFixture::ForbidDialog()
{
    SetDialogPresenterForTesting([](DialogSession &session) {
        ADD_FAILURE() << "the setup dialog opened";
        session.PressEnter();
    });
}
