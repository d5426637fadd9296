import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  checkClientUpdate,
  downloadAndInstallClientUpdate,
  relaunchClient,
} from '@/api/clientUpdate';
import {
  applyFrontendUpdate,
  checkFrontendUpdate,
  desktopInfo,
  failureMessage,
  listPrinters,
  printReceiptSilent,
  resetBridge,
} from '@/api/desktop';

interface FakeRun {
  events: { seq: number; event: string; data: Record<string, unknown> }[];
  outcome: 'ok' | string;
}

/** A fake shell bridge: commands answer from a table, downloads replay their events. */
function fakeBridge(offer: Record<string, unknown> | null, run: FakeRun) {
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    calls.push([command, args]);
    switch (command) {
      case 'updater_check':
        return offer;
      case 'updater_download_and_install':
        await new Promise((resolve) => setTimeout(resolve, 400));
        if (run.outcome !== 'ok') throw run.outcome;
        return null;
      case 'updater_events': {
        const after = Number(args?.after ?? 0);
        return { events: run.events.filter((e) => e.seq > after), running: false };
      }
      case 'process_relaunch':
        return null;
      case 'desktop_info':
        return { app_version: '1.0.6', current_version: '202601010000' };
      case 'check_frontend_update':
        return { version: '202601020000', notes: 'n' };
      case 'apply_frontend_update':
        return '202601020000';
      case 'list_printers':
        return ['P1'];
      case 'print_receipt_silent':
        throw '打印失败：没有打印机';
      default:
        throw `command \`${command}\` not found`;
    }
  });
  window.__KORVA_DESKTOP__ = { invoke: invoke as never };
  return { invoke, calls };
}

const OFFER = { version: '1.0.7', currentVersion: '1.0.6', date: '2026-01-01', body: '说明', x: 1 };

beforeEach(() => resetBridge());
afterEach(() => {
  delete window.__KORVA_DESKTOP__;
  resetBridge();
});

describe('command wrappers', () => {
  it('invoke each command by name with one argument object and pass results through', async () => {
    const { calls } = fakeBridge(null, { events: [], outcome: 'ok' });
    expect(await desktopInfo()).toEqual({ app_version: '1.0.6', current_version: '202601010000' });
    expect(await checkFrontendUpdate()).toEqual({ version: '202601020000', notes: 'n' });
    expect(await applyFrontendUpdate()).toBe('202601020000');
    expect(await listPrinters()).toEqual(['P1']);
    expect(calls.map(([name, args]) => [name, args])).toEqual([
      ['desktop_info', {}],
      ['check_frontend_update', {}],
      ['apply_frontend_update', {}],
      ['list_printers', {}],
    ]);
  });

  it('pass the command failure through unchanged', async () => {
    const { calls } = fakeBridge(null, { events: [], outcome: 'ok' });
    const receipt = {
      pixels: new Uint8ClampedArray(8 * 4 * 4),
      width: 8,
      height: 4,
      heightMm: 1,
      printerName: 'P1',
    };
    await expect(printReceiptSilent(receipt)).rejects.toBe('打印失败：没有打印机');
    expect(calls[0]).toEqual(['print_receipt_silent', receipt]);
  });

  it('fail outside the shell', async () => {
    await expect(desktopInfo()).rejects.toThrow();
  });

  it.each([
    ['plain string', 'x', 'x'],
    ['error', new Error('y'), 'y'],
    ['object with message', { message: 'z' }, 'z'],
  ])('failureMessage of a %s', (_name, error, text) => {
    expect(failureMessage(error)).toBe(text);
  });
});

describe('client update operations', () => {
  it('check reduces the record to its four fields, or null', async () => {
    fakeBridge(OFFER, { events: [], outcome: 'ok' });
    expect(await checkClientUpdate()).toEqual({
      version: '1.0.7',
      currentVersion: '1.0.6',
      date: '2026-01-01',
      body: '说明',
    });
    resetBridge();
    fakeBridge(null, { events: [], outcome: 'ok' });
    expect(await checkClientUpdate()).toBeNull();
  });

  it('download reports (downloaded, total) after every event', async () => {
    const { calls } = fakeBridge(OFFER, {
      events: [
        { seq: 1, event: 'Started', data: { contentLength: 100 } },
        { seq: 2, event: 'Progress', data: { chunkLength: 30 } },
        { seq: 3, event: 'Progress', data: { chunkLength: 70 } },
        { seq: 4, event: 'Finished', data: {} },
      ],
      outcome: 'ok',
    });
    const progress = vi.fn();
    await downloadAndInstallClientUpdate(progress);
    expect(progress.mock.calls).toEqual([
      [0, 100],
      [30, 100],
      [100, 100],
      [100, 100],
    ]);
    const token = calls.find(([name]) => name === 'updater_download_and_install')?.[1]?.token;
    expect(typeof token).toBe('string');
    const polls = calls.filter(([name]) => name === 'updater_events');
    expect(polls.every(([, args]) => args?.token === token)).toBe(true);
  });

  it('a download without a total keeps total 0', async () => {
    fakeBridge(OFFER, {
      events: [
        { seq: 1, event: 'Started', data: {} },
        { seq: 2, event: 'Progress', data: { chunkLength: 5 } },
        { seq: 3, event: 'Finished', data: {} },
      ],
      outcome: 'ok',
    });
    const progress = vi.fn();
    await downloadAndInstallClientUpdate(progress);
    expect(progress.mock.calls).toEqual([
      [0, 0],
      [5, 0],
      [5, 0],
    ]);
  });

  it('fails with 当前已是最新版本 when the update has disappeared', async () => {
    const { calls } = fakeBridge(null, { events: [], outcome: 'ok' });
    await expect(downloadAndInstallClientUpdate()).rejects.toThrow('当前已是最新版本');
    expect(calls.map(([name]) => name)).toEqual(['updater_check']);
  });

  it('passes a failed installation on', async () => {
    fakeBridge(OFFER, { events: [], outcome: '签名校验失败' });
    await expect(downloadAndInstallClientUpdate()).rejects.toBe('签名校验失败');
  });

  it('relaunch invokes process_relaunch', async () => {
    const { calls } = fakeBridge(null, { events: [], outcome: 'ok' });
    await relaunchClient();
    expect(calls).toEqual([['process_relaunch', {}]]);
  });
});
