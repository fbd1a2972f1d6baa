import { describe, expect, it } from 'vitest';
import { droppedFile, droppedFiles, pastedFile, sizeInKb, DROP_FOLDER_TEXT, DROP_MANY_TEXT } from './paste-drop';

const file = (name: string, bytes: number) => new File([new Uint8Array(bytes)], name);

describe('paste and drop', () => {
  it('a paste offers the first file, or the second when the first is empty', () => {
    const a = file('a.png', 3);
    const empty = file('', 0);
    const b = file('b.txt', 5);
    expect(pastedFile([a, b])).toBe(a);
    expect(pastedFile([empty, b])).toBe(b);
    expect(pastedFile([])).toBeNull();
  });

  it('a drop takes one file and refuses several items or a folder', () => {
    const a = file('a.png', 3);
    expect(droppedFile([{ file: a, isDirectory: false }])).toEqual({ file: a });
    expect(droppedFile([{ file: a, isDirectory: false }, { file: a, isDirectory: false }])).toEqual({ refusal: DROP_MANY_TEXT });
    expect(droppedFile([{ file: a, isDirectory: true }])).toEqual({ refusal: DROP_FOLDER_TEXT });
    expect(droppedFile([])).toBeNull();
  });

  it('a drop of several items gives their files in order and refuses the folders among them', () => {
    const a = file('图 1.png', 3);
    const b = file('b&c.txt', 0);
    expect(droppedFiles([{ file: a, isDirectory: false }, { file: b, isDirectory: false }])).toEqual({ files: [a, b], refusal: null });
    expect(droppedFiles([{ file: a, isDirectory: true }, { file: b, isDirectory: false }, { file: null, isDirectory: false }])).toEqual({
      files: [b],
      refusal: DROP_FOLDER_TEXT,
    });
  });

  it('shows the size in kilobytes rounded up', () => {
    expect([sizeInKb(0), sizeInKb(1), sizeInKb(1024), sizeInKb(1025)]).toEqual(['0KB', '1KB', '1KB', '2KB']);
  });
});
