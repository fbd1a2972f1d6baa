// The copy helper every "复制" uses: the clipboard interface, else the copy command, and one message either way.
import { afterEach, describe, expect, it, vi } from 'vitest';

const messages = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock('element-plus', () => ({ ElMessage: messages }));
vi.mock('element-plus/es/components/message/style/css', () => ({}));

import { copyAndTell, copyText } from './copy-text';

function clipboard(writeText: (text: string) => Promise<void>) {
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
}

afterEach(() => {
  vi.restoreAllMocks();
  messages.success.mockReset();
  messages.error.mockReset();
});

describe('copyText', () => {
  it.each([
    ['the clipboard interface takes it', true, true, 'interface'],
    ['refused (NotAllowedError): the copy command does it', false, true, 'command'],
    ['refused both ways: it fails', false, false, 'none'],
  ] as const)('%s', async (_name, interfaceWorks, commandWorks, expected) => {
    const written: string[] = [];
    clipboard(async (text) => {
      if (!interfaceWorks) throw new DOMException('Write permission denied.', 'NotAllowedError');
      written.push(text);
    });
    let selected = '';
    const exec = vi.fn((command: string) => {
      selected = (document.activeElement as HTMLTextAreaElement).value;
      return command === 'copy' && commandWorks;
    });
    (document as unknown as { execCommand: typeof exec }).execCommand = exec;
    const text = '澜歌 IM+ & 😀 +86';

    const copying = copyText(text);
    if (expected === 'none') await expect(copying).rejects.toThrow('复制失败');
    else await expect(copying).resolves.toBeUndefined();
    expect(written).toEqual(expected === 'interface' ? [text] : []);
    expect(exec).toHaveBeenCalledTimes(expected === 'interface' ? 0 : 1);
    if (expected !== 'interface') expect(selected).toBe(text);
    expect(document.querySelector('textarea')).toBeNull();
  });
});

describe('copyAndTell', () => {
  it('says "复制成功" when copied and "复制失败" when not, never failing', async () => {
    clipboard(async () => undefined);
    expect(await copyAndTell('13800000001')).toBe(true);
    expect(messages.success).toHaveBeenCalledWith('复制成功');

    clipboard(async () => Promise.reject(new DOMException('denied', 'NotAllowedError')));
    (document as unknown as { execCommand: () => boolean }).execCommand = () => false;
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await copyAndTell('x')).toBe(false);
    expect(messages.error).toHaveBeenCalledWith('复制失败');
  });
});
