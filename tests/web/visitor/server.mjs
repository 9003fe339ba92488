// The page served on the loopback by tests/web/report_server.py, which also
// takes the page's report (report=1: chosen frames, every frame's sound level
// and music position, the summary) into a folder, and ends once the page has
// sent its summaries or its time has run out.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const reportServer = fileURLToPath(new URL('../report_server.py', import.meta.url));
const portWaitMs = 10_000;
const pollMs = 200;

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Serves folder for visits that send reports visits times (a page opened
// again keeps its local storage only on the same origin); their reports go
// to work/report. The server lives at most timeLimitSeconds; stop() ends it
// sooner.
export async function startServer(folder, work, timeLimitSeconds, visits = 1) {
  const report = path.join(work, 'report');
  const portFile = path.join(work, 'port');
  mkdirSync(report, { recursive: true });
  const child = spawn('python3', [reportServer, folder, report, portFile, String(timeLimitSeconds), String(visits)],
    { stdio: ['ignore', 'inherit', 'inherit'] });
  let visitsReported = 0;
  const server = {
    report,
    // The next visit's report, once the page has sent its summary: the
    // folder it is moved to (work/visit-N) and the summary. whileWaiting is
    // called at every look and may throw to give up sooner.
    async nextReport(whileWaiting = async () => {}) {
      const summaryFile = path.join(report, 'summary.json');
      for (;;) {
        const summary = readSummary(summaryFile);
        if (summary !== null) {
          const folder = path.join(work, `visit-${++visitsReported}`);
          renameSync(report, folder);
          mkdirSync(report);
          return { folder, summary };
        }
        if (child.exitCode !== null)
          throw new Error(`the page sent no report within ${timeLimitSeconds} s`);
        await whileWaiting();
        await sleep(pollMs);
      }
    },
    stop() {
      if (child.exitCode === null && child.signalCode === null)
        child.kill();
    },
  };
  for (let waited = 0; waited < portWaitMs; waited += pollMs) {
    if (existsSync(portFile) && readFileSync(portFile, 'utf8')) {
      server.origin = `http://127.0.0.1:${readFileSync(portFile, 'utf8')}`;
      return server;
    }
    if (child.exitCode !== null)
      break;
    await sleep(pollMs);
  }
  server.stop();
  throw new Error('the report server did not start');
}

// The summary once it is whole, else null.
function readSummary(file) {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}

// A copy of the web folder in which the archive is missing (archive null) or
// holds the given bytes; the other files are links to the web folder's.
export function folderWithArchive(web, folder, archiveName, archive) {
  mkdirSync(folder, { recursive: true });
  for (const name of readdirSync(web))
    if (name !== archiveName && name !== 'content')
      symlinkSync(path.join(web, name), path.join(folder, name));
  if (archive !== null)
    writeFileSync(path.join(folder, archiveName), archive);
  return folder;
}
