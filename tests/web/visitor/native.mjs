// The native sample demo, the reference the page is held to. It runs
// headless on the recording's clock (VELTRA_RECORD), as the page does with
// record=1: every frame is kept as a PNG (VELTRA_CAPTURE) and the music's
// order and row at every frame go to a log (VELTRA_RECORD_LOG). Every run is
// bounded in time and killed when it overruns.
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const runTimeoutMs = 180_000;

function run(demo, folder, args, environment) {
  const result = spawnSync(demo, args, {
    cwd: folder,
    env: { ...process.env, VELTRA_HEADLESS: '1', XDG_CONFIG_HOME: path.join(folder, 'config'), ...environment },
    encoding: 'utf8',
    timeout: runTimeoutMs,
    killSignal: 'SIGKILL',
  });
  if (result.error)
    throw new Error(`the native demo did not run: ${result.error.message}`);
  return result;
}

// Records frames frames into folder: frame-NNNNNN.png and log.txt. The
// settings the run starts with are those in folder/config, if any; a first
// run saves the setup dialog's preselection there.
export function recordNative(demo, folder, frames) {
  mkdirSync(folder, { recursive: true });
  const result = run(demo, folder, ['--frames', String(frames)], {
    VELTRA_RECORD: path.join(folder, 'run.mp4'),
    VELTRA_RECORD_LOG: path.join(folder, 'log.txt'),
    VELTRA_CAPTURE: folder,
  });
  if (result.status !== 0)
    throw new Error(`the native demo ended with ${result.status}: ${result.stderr}`);
  return folder;
}

// Settings as the first run saved them, with the setup dialog's "Show FPS"
// ticked, for a run into folder.
export function settingsWithFrameRateLine(fromFolder, folder) {
  const settings = path.join(folder, 'config', 'VeltraDX7');
  cpSync(path.join(fromFolder, 'config'), path.join(folder, 'config'), { recursive: true });
  const files = readdirSync(settings);
  if (files.length !== 1)
    throw new Error(`expected one settings file in ${settings}, found ${files.join(', ')}`);
  const file = path.join(settings, files[0]);
  const text = readFileSync(file, 'utf8');
  if (!/^dword "Fps" 0$/m.test(text))
    throw new Error(`the saved settings have no frame-rate line value:\n${text}`);
  writeFileSync(file, text.replace(/^dword "Fps" 0$/m, 'dword "Fps" 1'));
}

// What the engine says when it starts with the data in dataFolder: its
// status and the message boxes it printed ("caption: text" lines).
export function startNative(demo, folder, dataFolder) {
  mkdirSync(folder, { recursive: true });
  const result = run(demo, folder, ['--data', dataFolder, '--frames', '1'], {});
  return { status: result.status, messages: result.stderr.split('\n').filter(Boolean) };
}
