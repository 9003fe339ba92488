/*
 * Prepares each display test: SetUp fills a host configuration of 640x480 at 32 bits and copies it
 * into TheDisplay, installs one primary fake driver, answers the setup dialog by pressing Enter,
 * and creates the engine window with the engine's own window procedure. TearDown removes the
 * dialog presenter and frees the sound library so the next test can start it again. Tests that
 * need other drivers or dialog answers call UseDrivers, AnswerDialog or ForbidDialog after SetUp.
 */
#include "support/DisplayFixture.h"

#include "display/Display.h"
#include "display/DisplayState.h"
#include "interface/WindowProcedure.h"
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
    TheDisplay.Config = &config;
    TheDisplay.ApplicationName = application;
    TheDisplay.Banner = banner;
    TheDisplay.ShowCommand = config.ShowCommand;
    TheDisplay.Width = config.Width;
    TheDisplay.Height = config.Height;
    TheDisplay.BitsPerPixel = config.BitsPerPixel;
    TheDisplay.TextureDepth = config.BitsPerPixel;
    TheDisplay.ZBufferDepth = config.BitsPerPixel;
    UseDrivers({FakeDriver::Primary()});
    AnswerDialog();
    CreateEngineWindow(EngineWindowProcedure);
}

void DisplayFixture::TearDown()
{
    SetDialogPresenterForTesting({});
    BASS_Free();
}

void DisplayFixture::UseDrivers(std::vector<FakeDriver> drivers)
{
    // The old FakeGraphics has to be destroyed before the new one is built: otherwise its
    // destructor would run after the new one installed itself and would put back the provider it
    // had replaced, uninstalling the new drivers.
    graphics.reset();
    graphics = std::make_unique<FakeGraphics>(std::move(drivers));
}

void DisplayFixture::AnswerDialog(std::function<void(DialogSession &)> script)
{
    // Each opening is counted; a script that leaves the session open gets it accepted with Enter,
    // so start-up carries on with the preselected choices.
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
    // Enter is still pressed after the failure is recorded so that start-up does not stay blocked
    // in the dialog.
    SetDialogPresenterForTesting([](DialogSession &session) {
        ADD_FAILURE() << "the setup dialog opened";
        session.PressEnter();
    });
}
