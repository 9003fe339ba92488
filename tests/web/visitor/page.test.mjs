// The sample demo's page driven as a visitor drives it, in Debian's Chromium,
// and held to the native demo. scripts/web-test.sh runs it (node --test)
// after building the page (scripts/web.sh) and the native demo (the demo
// preset). Settings, from the environment:
//   VELTRA_WEB_FOLDER    the page's folder (build/web)
//   VELTRA_NATIVE_DEMO   the native veltra_demo program
//   VELTRA_WEB_FRAMES    frames of the recorded run (60)
//   VELTRA_WEB_CAPTURES  its frames compared picture by picture (0,30,59); the
//                        middle one is where the frame-rate line is compared
//
// The runs that are compared with the native demo play on the recording's
// clock (record=1): one frame time per frame, so both draw the same frames.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchChromium } from './chromium.mjs';
import { recordNative, settingsWithFrameRateLine, startNative } from './native.mjs';
import { folderWithArchive, startServer } from './server.mjs';
import { Visitor } from './visitor.mjs';

const root = fileURLToPath(new URL('../../..', import.meta.url));
const web = path.resolve(process.env.VELTRA_WEB_FOLDER || path.join(root, 'build/web'));
const nativeDemo = path.resolve(process.env.VELTRA_NATIVE_DEMO ||
                                path.join(root, 'build/demo/examples/demo/veltra_demo'));
const frames = Number(process.env.VELTRA_WEB_FRAMES || 60);
const captures = (process.env.VELTRA_WEB_CAPTURES || '0,30,59').split(',').map(Number);
const lineFrame = captures[Math.floor(captures.length / 2)];
const compareRuns = path.join(root, 'tests/web/compare_runs.py');
const archiveName = 'demo.vdk';

// Loading the page, compiling its WebAssembly and fetching the archive.
const pageLoadMs = 90_000;
// From a click or the form's OK to the demo on the canvas, or its sound.
const demoStartMs = 60_000;
// A recorded run on two loaded cores, SwiftShader drawing every frame.
const recordedRunSeconds = 240;
const testTimeoutMs = (recordedRunSeconds + 120) * 1000;

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const work = mkdtempSync(path.join(tmpdir(), 'veltra-visitor-'));
after(() => rmSync(work, { recursive: true, force: true }));

// compare_runs.py with these arguments; its findings are printed.
function compare(...args) {
  const result = spawnSync('python3', [compareRuns, ...args.map(String)],
    { encoding: 'utf8', timeout: 120_000, killSignal: 'SIGKILL' });
  process.stdout.write(result.stdout);
  assert.equal(result.status, 0, result.stderr || result.error?.message);
}

// Serves folder for visits reporting visits (see startServer) and opens a
// visitor's tab in browser for body; both end with it, whatever happens.
async function visiting(browser, folder, name, visits, body) {
  const server = await startServer(folder, path.join(work, name), recordedRunSeconds, visits);
  let visitor;
  try {
    visitor = await Visitor.open(browser);
    return await body(visitor, server);
  } catch (error) {
    if (visitor)
      error.message += `\nthe page's console:\n${visitor.console.slice(-20).join('\n')}`;
    throw error;
  } finally {
    await visitor?.close().catch(() => {});
    server.stop();
  }
}

async function pageLoaded(visitor) {
  await visitor.waitUntil('the page has loaded the demo', pageLoadMs,
    () => document.getElementById('loading').hidden);
}

async function clickToStart(visitor) {
  await pageLoaded(visitor);
  assert.ok(await visitor.isShown('#start'), 'the page started without a click');
  assert.equal(await visitor.look(() => document.getElementById('start').textContent), 'click to start');
  await visitor.clickOn('#start');
}

function canvasSize(visitor) {
  return visitor.look(() => ({ width: canvas.width, height: canvas.height }));
}

async function formShown(visitor) {
  await visitor.waitUntil('the setup form is shown', demoStartMs, () => !document.getElementById('dialog').hidden);
}

// The form as the page shows it: caption, lists with their captions, items
// and choices, check boxes and option buttons, buttons.
function formOnPage(visitor) {
  return visitor.look(() => {
    const card = document.querySelector('#dialog .card');
    const labels = [...card.querySelectorAll('label')];
    const boxes = labels.filter(label => label.querySelector('input'));
    return {
      caption: card.querySelector('h2').textContent,
      lists: labels.filter(label => label.querySelector('select')).map(label => ({
        caption: label.firstChild.textContent.trim(),
        items: [...label.querySelector('select').options].map(option => option.value),
        chosen: label.querySelector('select').value,
      })),
      boxes: boxes.map(label => label.textContent.trim()),
      ticked: boxes.filter(label => label.querySelector('input').checked).map(label => label.textContent.trim()),
      buttons: [...card.querySelectorAll('button')].map(button => button.textContent),
    };
  });
}

// A frame the page reported: frame-K-WxH.rgba in its report folder.
function reportedFrame(folder, frame) {
  const name = readdirSync(folder).find(name => name.startsWith(`frame-${frame}-`) && name.endsWith('.rgba'));
  assert.ok(name, `the page reported no frame ${frame}`);
  const [width, height] = name.slice(`frame-${frame}-`.length, -'.rgba'.length).split('x').map(Number);
  return { width, height, rgba: readFileSync(path.join(folder, name)) };
}

function brightnessDeviation(rgba) {
  const values = [];
  for (let i = 0; i < rgba.length; i += 16)
    values.push(rgba[i] + rgba[i + 1] + rgba[i + 2]);
  const mean = values.reduce((sum, value) => sum + value, 0) / values.length;
  return Math.sqrt(values.reduce((sum, value) => sum + (value - mean) ** 2, 0) / values.length) / 3;
}

// Below this the picture is one colour: blank (compare_runs.py's measure).
const blankDeviation = 2;

describe('a visitor whose browser wants a click before sound', () => {
  let chromium;
  const native = {};
  before(async () => {
    native.plain = recordNative(nativeDemo, path.join(work, 'native'), frames);
    settingsWithFrameRateLine(native.plain, path.join(work, 'native-line'));
    native.line = recordNative(nativeDemo, path.join(work, 'native-line'), lineFrame + 1);
    chromium = await launchChromium();
  }, { timeout: testTimeoutMs });
  after(() => chromium?.close());

  test('sees "click to start"; the click starts the picture and the music in step with the native demo',
    { timeout: testTimeoutMs }, () =>
      visiting(chromium.browser, web, 'recorded', 1, async (visitor, server) => {
        await visitor.visit(`${server.origin}/index.html?record=1&report=1&frames=${frames}&capture=${captures}`);
        await pageLoaded(visitor);
        // A second later the demo has still not started: the canvas keeps the
        // browser's default size and nothing is reported.
        await sleep(1000);
        assert.deepEqual(await canvasSize(visitor), { width: 300, height: 150 }, 'the demo started before the click');
        assert.deepEqual(readdirSync(server.report), [], 'the page reported before the click');
        await clickToStart(visitor);
        const { folder } = await server.nextReport();
        compare(folder, native.plain, frames, captures.join(','));
      }));

  test('?setup shows the engine\'s choices; the mode picked is played, and kept for the next visit',
    { timeout: testTimeoutMs }, () =>
      visiting(chromium.browser, web, 'setup', 2, async (visitor, server) => {
        await visitor.visit(`${server.origin}/index.html?setup&record=1&report=1&frames=2&capture=1`);
        await clickToStart(visitor);
        await formShown(visitor);
        const form = await formOnPage(visitor);
        assert.equal(form.caption, 'VeltraDX7 Demo');
        assert.deepEqual(form.lists.map(list => list.caption),
          ['Rendering Device', 'Display Mode', 'Sound Device', 'Priority Level', 'Texture Format']);
        const [device, mode, sound, priority, format] = form.lists;
        assert.equal(device.items.length, 1);
        assert.deepEqual(mode.items, ['320 x 240', '400 x 300', '512 x 384', '640 x 480', '800 x 600', '1024 x 768',
                                      '1280 x 960', '1600 x 1200'].map(size => `${size} x 32 bpp`));
        assert.equal(mode.chosen, '640 x 480 x 32 bpp', 'the size the demo asks for is not preselected');
        assert.equal(sound.items[0], 'No sound');
        assert.ok(sound.items.length > 1, 'the form offers no sound output');
        assert.deepEqual(priority.items, ['Real-Time', 'High', 'Normal']);
        assert.ok(format.items.every(item => item.startsWith('32 bpp')), `texture formats: ${format.items}`);
        assert.deepEqual(form.boxes, ['Linear Filtering Without Mipmapping', 'Linear Filtering And Mipmapping',
                                      'Point Sampling Without Mipmapping', 'Show FPS', 'FSAA',
                                      'Anisotropic Filtering And Mipmapping']);
        assert.deepEqual(form.ticked, ['Linear Filtering And Mipmapping']);
        assert.deepEqual(form.buttons, ['OK', 'Cancel']);

        await visitor.choose('Display Mode', '400 x 300 x 32 bpp');
        await visitor.press('OK');
        const picked = await server.nextReport();
        assert.equal(picked.summary.exitStatus, 0, `the demo ended with ${picked.summary.exitStatus}`);
        const frame = reportedFrame(picked.folder, 1);
        assert.deepEqual([frame.width, frame.height], [400, 300], 'the demo does not play in the mode picked');
        assert.ok(brightnessDeviation(frame.rgba) > blankDeviation, 'the picture is blank');

        await visitor.visit(`${server.origin}/index.html?record=1&report=1&frames=2&capture=1`);
        await clickToStart(visitor);
        const again = await server.nextReport(async () =>
          assert.ok(!(await visitor.isShown('#dialog')), 'the form is shown again without ?setup'));
        assert.equal(again.summary.exitStatus, 0);
        const frameAgain = reportedFrame(again.folder, 1);
        assert.deepEqual([frameAgain.width, frameAgain.height], [400, 300], 'the next visit forgot the mode');
      }));

  test('a first visit hears the music once clicked, and a click on the picture asks for full screen',
    { timeout: testTimeoutMs }, () =>
      visiting(chromium.browser, web, 'first-visit', 1, async (visitor, server) => {
        await visitor.visit(`${server.origin}/index.html`);
        await clickToStart(visitor);
        await visitor.waitUntil('the music plays', demoStartMs,
          () => Module.SDL2?.audioContext?.state === 'running');
        assert.equal(await visitor.look(() => document.fullscreenElement), null);
        await visitor.clickOn('#canvas');
        await visitor.waitUntil('the picture fills the screen', demoStartMs,
          () => document.fullscreenElement === document.getElementById('canvas'));
      }));

  test('the frame-rate line, ticked in the form, is drawn where the native one is',
    { timeout: testTimeoutMs }, () =>
      visiting(chromium.browser, web, 'frame-rate-line', 1, async (visitor, server) => {
        await visitor.visit(
          `${server.origin}/index.html?setup&record=1&report=1&frames=${lineFrame + 1}&capture=${lineFrame}`);
        await clickToStart(visitor);
        await formShown(visitor);
        await visitor.choose('Display Mode', '640 x 480 x 32 bpp');
        await visitor.tick('Show FPS');
        await visitor.press('OK');
        const { folder } = await server.nextReport();
        compare('--frame-rate-line', folder, path.join(work, 'recorded', 'visit-1'), native.line, native.plain,
                lineFrame);
      }));
});

describe('a visitor whose browser lets sound start by itself', () => {
  let chromium;
  before(async () => { chromium = await launchChromium({ autoplay: true }); });
  after(() => chromium?.close());

  const archive = readFileSync(path.join(web, archiveName));
  const broken = [
    { name: 'missing', archive: null },
    { name: 'cut short', archive: archive.subarray(0, archive.length >> 1) },
  ];
  for (const { name, archive } of broken) {
    test(`an archive ${name}: the engine's own message over the page, and the page ends`,
      { timeout: testTimeoutMs }, async () => {
        const folder = folderWithArchive(web, path.join(work, `archive ${name}`, 'page'), archiveName, archive);
        const reference = startNative(nativeDemo, path.join(work, `archive ${name}`, 'native'), folder);
        assert.equal(reference.status, 1, 'the native demo did not stop');
        await visiting(chromium.browser, folder, `archive ${name}`, 1, async (visitor, server) => {
          await visitor.visit(`${server.origin}/index.html?report=1`);
          const { folder: report } = await server.nextReport();
          compare('--expect-fatal', report);
          assert.ok(!(await visitor.isShown('#start')), 'the page waits for a click although sound may start');
          assert.ok(await visitor.isShown('#box.error'), 'no error box over the page');
          const box = await visitor.look(() => {
            const box = document.getElementById('box');
            return `${box.querySelector('h2').textContent}: ${box.querySelector('pre').textContent}`;
          });
          assert.deepEqual([box], reference.messages, 'the page and the native demo say different things');
        });
      });
  }
});
