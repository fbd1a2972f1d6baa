import { describe, expect, it } from 'vitest';
import { conversationTag, readConversationTag, taggedPath } from './notification-tag';

describe('notification tags', () => {
  it.each([
    ['0', '10002', 'chat:10002'],
    ['3', 1, 'group:1'],
    ['4', '1', 'group:1'],
    ['200', '7', 'official:7'],
    ['2', '10000', null],
    ['0', '', null],
    ['0', '-3', null],
    ['3', 'x', null],
  ])('a message of action %s from %s is tagged %s', (action, sender, tag) => {
    expect(conversationTag(action, sender)).toBe(tag);
  });

  it.each<[unknown, string | null]>([
    ['chat:10002', '/chat/group-chat?id=10002&action=0'],
    ['group:1', '/chat/group-chat?id=1&action=3'],
    ['official:7', '/micro/chat?id=7&action=200'],
    // What the host hands over is checked: only the exact form names a conversation.
    ['system:10000', null],
    ['chat:0', null],
    ['chat:007', null],
    ['chat:1e3', null],
    ['chat:10002 ', null],
    ['chat:10002&action=3', null],
    ['chat:10002/../../settings', null],
    ['chat:99999999999999999', null],
    ['CHAT:1', null],
    ['', null],
    [10002, null],
    [null, null],
    [{ kind: 'chat', id: 1 }, null],
  ])('%j opens %s', (tag, path) => {
    const read = readConversationTag(tag);
    expect(read ? taggedPath(read) : null).toBe(path);
  });
});
