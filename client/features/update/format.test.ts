import { describe, expect, it } from 'vitest';
import { artifactName, formatBytes, formatNotes, progressView } from './format';

describe('update texts', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1024 ** 2, '1.0 MB'],
    [5.25 * 1024 ** 3, '5.25 GB'],
  ])('formatBytes(%d) = %s', (n, text) => expect(formatBytes(n)).toBe(text));

  it('escapes notes and keeps their lines', () => {
    expect(formatNotes('修复 <b>"&"</b>\n新功能\r\n完')).toBe('修复 &lt;b&gt;&quot;&amp;&quot;&lt;/b&gt;<br/>新功能<br/>完');
  });

  it.each([
    ['https://h/app/download/ovix%20im-3.3.0.deb', 'ovix im-3.3.0.deb'],
    ['https://h/app/download/x.deb/', 'x.deb'],
    ['https://h/', 'ovix-3.3.0-update'],
    ['not a url', 'ovix-3.3.0-update'],
  ])('artifactName(%s) = %s', (url, name) => expect(artifactName(url, '3.3.0')).toBe(name));

  it('shows a known total as a bar and an unknown one as a running count', () => {
    expect(progressView({ downloaded: 512, total: 1024, percent: 50 })).toEqual({
      percent: 50,
      percentText: '50%',
      sizeText: '512 B / 1.0 KB',
    });
    expect(progressView({ downloaded: 2048, total: 0, percent: 0 })).toEqual({ percent: null, percentText: '', sizeText: '已下载 2.0 KB' });
  });
});
