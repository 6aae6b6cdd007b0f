// The viewer in the desktop window (WebKitGTK under its own Xvfb), driven by the X keyboard and mouse: a PDF is
// drawn, a WAV and a WebM video play, and the viewer closes with Esc after a click into the PDF has taken the
// focus into its frame.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { bluePdf, PDF_BLUE, recordedWebm, wav } from './media_files';
import { PATIENCE_MS } from '../vite/test_patience';
import { launchChromium, tempHome } from './support';
import { runTool, runWindow, startDisplay, windowPicture, type Display } from './window_host';

interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

let display: Display;
let video: Buffer;

beforeAll(async () => {
  const browser = await launchChromium();
  try {
    video = await recordedWebm(browser);
  } finally {
    await browser.close();
  }
  display = await startDisplay();
});

afterAll(() => {
  display?.stop();
});

// Runs inside the window's page: reports each step of the viewer as the test's keys and clicks bring it, and
// whether each player reached a time past its start.
async function viewerInTheWindow(): Promise<void> {
  const { report, close } = window.qvWindow;
  const until = async <T>(found: () => T | null | undefined | false): Promise<T> => {
    for (;;) {
      const value = found();
      if (value) return value;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  };
  const content = () => document.querySelector('.v-content')?.textContent ?? '';
  // muted, as the page may start a muted player without a click
  const played = async (tag: string): Promise<string> => {
    const player = await until(() => document.querySelector<HTMLMediaElement>(`.v-content ${tag}`) ?? (content().startsWith('Cannot open') && content()));
    if (typeof player === 'string') return player;
    player.muted = true;
    try {
      await player.play();
    } catch (error) {
      return `${String(error)}; the viewer shows: ${content()}`;
    }
    await until(() => player.currentTime > 0 || player.error);
    return player.error ? `error ${player.error.code}` : 'playing';
  };
  const frameRect = async (): Promise<{ x: number; y: number; width: number; height: number }> => {
    const frame = await until(() => document.querySelector('.v-content iframe.v-pdf'));
    const { x, y, width, height } = frame.getBoundingClientRect();
    return { x: Math.round(x), y: Math.round(y), width: Math.round(width), height: Math.round(height) };
  };
  // the page takes keys once it has put the focus on the application, after both panels are up
  await until(() => document.activeElement?.classList.contains('cmd-input') && document.querySelectorAll('.panel.left .row').length > 1);
  await report({ ready: true });
  await report({ video: await played('video') });
  await report({ pdf: await frameRect() });
  await report({ wav: await played('audio') });
  const clickedIn = new Promise((resolve) => window.addEventListener('blur', resolve, { once: true }));
  await report({ pdfAgain: await frameRect() });
  // the click gives the frame the focus, which keys then never leave; the viewer takes it back
  await clickedIn;
  await until(() => document.activeElement?.classList.contains('v-content'));
  await report({ focusBack: true });
  await until(() => !document.querySelector('.overlay.viewer'));
  await report({ closed: true });
  await close();
}

// Pixels of pure blue inside `rect` of the window's picture.
async function bluePixels(rect: Rect): Promise<number> {
  const picture = await windowPicture(display, 'Quorvastile');
  let count = 0;
  for (let y = rect.y; y < Math.min(rect.y + rect.height, picture.height); y++) {
    for (let x = rect.x; x < Math.min(rect.x + rect.width, picture.width); x++) {
      const at = (y * picture.width + x) * 3;
      if (picture.rgb[at] === PDF_BLUE[0] && picture.rgb[at + 1] === PDF_BLUE[1] && picture.rgb[at + 2] === PDF_BLUE[2]) count++;
    }
  }
  return count;
}

// Until the PDF is drawn in the frame (a good part of the square in view), or patience runs out.
async function pdfDrawn(rect: Rect): Promise<boolean> {
  const end = Date.now() + PATIENCE_MS;
  while (Date.now() < end) {
    if ((await bluePixels(rect)) > 10_000) return true;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  return false;
}

describe('the viewer in the desktop window', () => {
  it('draws a PDF, plays a WAV and a video, and closes with Esc after a click into the PDF', async () => {
    const home = tempHome();
    // in the panel's order: the video first
    writeFileSync(join(home, 'clip.webm'), video);
    writeFileSync(join(home, 'doc.pdf'), bluePdf());
    writeFileSync(join(home, 'sound.wav'), wav(2));
    const keys = (...names: string[]) => runTool(display, 'xtest_keys', ['Quorvastile', ...names]);
    let drawn: Promise<boolean> = Promise.resolve(false);
    let steps: Promise<unknown> = Promise.resolve();
    const { reports, code } = await runWindow(
      display,
      viewerInTheWindow,
      [],
      { HOME: home },
      (report) => {
        const step = async () => {
          // the cursor starts on the first file, the video
          if (report.ready) await keys('F3');
          if (report.video) await keys('n');
          if (report.pdf) {
            drawn = pdfDrawn(report.pdf as Rect);
            await drawn;
            await keys('n');
          }
          if (report.wav) await keys('p');
          if (report.pdfAgain) {
            const rect = report.pdfAgain as Rect;
            await runTool(display, 'xtest_click', ['Quorvastile', String(rect.x + rect.width / 2), String(rect.y + rect.height / 2), '1']);
          }
          if (report.focusBack) await keys('Escape');
        };
        steps = steps.then(step);
      },
      'window_report.ts',
      90_000,
    );
    await steps;
    expect({ reports, drawn: await drawn, code }).toEqual({
      reports: [{ ready: true }, { video: 'playing' }, { pdf: expect.any(Object) }, { wav: 'playing' }, { pdfAgain: expect.any(Object) }, { focusBack: true }, { closed: true }],
      drawn: true,
      code: 0,
    });
  });
});
