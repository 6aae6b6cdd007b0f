import { afterEach, describe, expect, it, vi } from 'vitest';
import { createEl } from '../src/ui/dom';
import { coreFailure, failureFrom } from '../src/shell/core_failure';
import { CancelError, errorText, isCancel } from '../src/ui/errors';
import { extOf, formatDate, groupDigits, humanSize, toHex } from '../src/ui/format';
import { holdModal, modalOpen } from '../src/ui/modal';
import { sleep, yieldToEventLoop } from '../src/ui/timers';

afterEach(() => {
  vi.useRealTimers();
});

describe('humanSize', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.00 KB'],
    [1536, '1.50 KB'],
    [10_239, '10.00 KB'],
    [10_240, '10.0 KB'],
    [102_400, '100 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1.00 MB'],
    [2 ** 40, '1.00 TB'],
    [2 ** 50, '1024 TB'],
  ])('%i bytes give %s', (bytes, expected) => {
    expect(humanSize(bytes)).toBe(expected);
  });
});

describe('groupDigits', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1234, '1\u00a0234'],
    [1_234_567, '1\u00a0234\u00a0567'],
    [-1234, '-1\u00a0234'],
    [1234.56789, '1\u00a0234.568'],
  ])('%d is written %s', (n, expected) => {
    expect(groupDigits(n)).toBe(expected);
  });
});

describe('formatDate', () => {
  it('writes local year-month-day, two blanks, hour:minute, zero-padded', () => {
    expect(formatDate(new Date(2024, 2, 5, 14, 7, 59).getTime())).toBe('2024-03-05  14:07');
    expect(formatDate(new Date(2023, 11, 31, 0, 5).getTime())).toBe('2023-12-31  00:05');
  });

  it('gives the empty text for 0 or no time', () => {
    expect(formatDate(0)).toBe('');
    expect(formatDate(undefined)).toBe('');
  });
});

describe('extOf', () => {
  it.each([
    ['a.b.TXT', 'txt'],
    ['photo.JPG', 'jpg'],
    ['README', ''],
    ['.gitignore', ''],
    ['name.', ''],
    ['.config.json', 'json'],
  ])('%s gives "%s"', (name, expected) => {
    expect(extOf(name)).toBe(expected);
  });
});

describe('toHex', () => {
  it('writes each byte as two lower-case digits, from views and buffers', () => {
    expect(toHex(new Uint8Array([0x0a, 0xff, 0x00]))).toBe('0aff00');
    expect(toHex(new Uint8Array([1, 2, 3, 4]).subarray(1, 3))).toBe('0203');
    expect(toHex(new Uint8Array([0xde, 0xad]).buffer)).toBe('dead');
  });
});

describe('errorText', () => {
  it.each([
    ['a cancel', new CancelError(), 'Cancelled'],
    ['a failure of the core, by its kind', coreFailure('notFound'), 'Not found'],
    ['a failure with a name, undecodable bytes shown as U+FFFD', coreFailure('invalidName', { name: 'a\u{10FF80}b' }), 'Invalid name: a\uFFFDb'],
    ['a system error without a kind of its own, by its symbolic name', coreFailure('systemError', { error: 'EHOSTDOWN' }), 'System error EHOSTDOWN'],
    [
      'a reason, by its own text',
      coreFailure('noTrash', { reason: { kind: 'trashUnsupported' } }),
      'Cannot move to the recycle bin: This drive has no recycle bin. Use Shift+Delete to delete permanently.',
    ],
    [
      'names, joined',
      coreFailure('unpackStopped', { entry: 'a', count: 7, names: ['a', 'b\u{10FF80}', '…'] }),
      'The archive is damaged at "a": the unpack stopped there. Not unpacked: 7 (a, b\uFFFD, …)',
    ],
    ['an error object of the page', new Error('The disk is full'), 'The disk is full'],
    ['a browser storage error, by name and message', new DOMException('quota hit', 'QuotaExceededError'), 'QuotaExceededError: quota hit'],
    ['any other value', 42, '42'],
  ])('of %s', (_case, thrown, expected) => {
    expect(errorText(thrown)).toBe(expected);
  });

  // The system's errors that the core answers by kind, each read as the user sees it.
  it.each([
    ['{"kind":"notFound"}', 'Not found'],
    ['{"kind":"accessDenied"}', 'Access denied'],
    ['{"kind":"exists"}', 'Already exists'],
    ['{"kind":"notEmpty"}', 'The folder is not empty'],
    ['{"kind":"readOnly"}', 'The drive is read-only'],
    ['{"kind":"diskFull"}', 'The disk is full'],
    ['{"kind":"busy"}', 'The file is in use by another program'],
  ])('of the core answer %s', (body, expected) => {
    expect(errorText(failureFrom(body))).toBe(expected);
  });

  it("recognises a cancel by type, the page's and the core's alike", () => {
    const cancel = new CancelError();
    expect(cancel).toBeInstanceOf(Error);
    expect([cancel.name, cancel.message]).toEqual(['CancelError', 'Cancelled']);
    expect([isCancel(cancel), isCancel(coreFailure('cancelled')), isCancel(new Error('Cancelled'))]).toEqual([true, true, false]);
  });
});

describe('modal counter', () => {
  it('counts every open window and releases each once', () => {
    expect(modalOpen()).toBe(false);
    const first = holdModal();
    const second = holdModal();
    first();
    first();
    expect(modalOpen()).toBe(true);
    second();
    expect(modalOpen()).toBe(false);
  });
});

describe('timers', () => {
  it('fulfil after their time', async () => {
    vi.useFakeTimers();
    let slept = false;
    let yielded = false;
    void sleep(100).then(() => (slept = true));
    void yieldToEventLoop().then(() => (yielded = true));
    await vi.advanceTimersByTimeAsync(0);
    expect([yielded, slept]).toEqual([true, false]);
    await vi.advanceTimersByTimeAsync(100);
    expect(slept).toBe(true);
  });
});

describe('createEl', () => {
  it('skips absent children and false, appends strings as text and nodes as they are', () => {
    const child = document.createElement('b');
    const el = createEl('div', {}, null, false, 'x', child, undefined);
    expect(el.childNodes).toHaveLength(2);
    expect(el.childNodes[0].nodeType).toBe(Node.TEXT_NODE);
    expect(el.childNodes[0].textContent).toBe('x');
    expect(el.childNodes[1]).toBe(child);
  });

  it('inserts text that looks like markup as text', () => {
    const el = createEl('p', { text: '<img src=x onerror=alert(1)>' }, '<b>name</b>');
    expect(el.children).toHaveLength(0);
    expect(el.textContent).toBe('<img src=x onerror=alert(1)><b>name</b>');
  });

  it('applies class, text, markup, attributes, listeners and then children, in that order', () => {
    const clicked = vi.fn();
    const el = createEl(
      'button',
      { cls: 'btn primary', text: 'gone', html: '<i>icon</i>', attrs: { type: 'button', title: 'Tip' }, on: { click: clicked } },
      ' label',
    );
    expect(el.outerHTML).toBe('<button class="btn primary" type="button" title="Tip"><i>icon</i> label</button>');
    el.click();
    expect(clicked).toHaveBeenCalledOnce();
    expect(createEl('span', { text: '' }).childNodes).toHaveLength(0);
  });

  it('takes a list of children like single ones', () => {
    expect(createEl('ul', {}, [createEl('li', { text: 'a' }), 'b', false], 'c').textContent).toBe('abc');
  });
});
