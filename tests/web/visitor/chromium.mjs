// Debian's Chromium, headless with its software WebGL 2 (SwiftShader), driven
// through puppeteer-core, which never downloads a browser of its own. Every
// launch is bounded in time, and a browser that does not close when asked is
// killed, so that no test leaves one behind.
import puppeteer from 'puppeteer-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const executablePath = process.env.VELTRA_CHROMIUM || '/usr/bin/chromium';
const launchTimeoutMs = 30_000;
const closeTimeoutMs = 10_000;
// Bounds every single command to the browser (a click, a screenshot, a look).
const protocolTimeoutMs = 60_000;
// The page fits the display mode to its window: 800 x 600 offers 800 x 600.
const viewport = { width: 800, height: 600 };

const flags = [
  '--no-sandbox',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
  '--mute-audio',
];

// A fresh browser with a profile of its own. With autoplay, sound may start
// without a gesture (the page then starts by itself); without it, Chromium
// keeps its default policy and the page waits for a click.
export async function launchChromium({ autoplay = false } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'veltra-chromium-'));
  const args = autoplay ? [...flags, '--autoplay-policy=no-user-gesture-required'] : flags;
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath,
      headless: true,
      userDataDir: profile,
      args,
      timeout: launchTimeoutMs,
      protocolTimeout: protocolTimeoutMs,
      defaultViewport: viewport,
    });
  } catch (error) {
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  return {
    browser,
    async close() {
      const process = browser.process();
      let timer;
      const closed = browser.close().then(() => true, () => false);
      const timedOut = new Promise(resolve => { timer = setTimeout(resolve, closeTimeoutMs, false); });
      const done = await Promise.race([closed, timedOut]);
      clearTimeout(timer);
      if (!done && process && process.exitCode === null)
        process.kill('SIGKILL');
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
