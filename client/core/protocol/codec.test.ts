import { describe, expect, it } from 'vitest';
import {
  decodeSentBody,
  decodeServerFrame,
  encodeMessage,
  encodePong,
  encodeReply,
  encodeSentBody,
} from './codec';

const ascii = (s: string) => [...new TextEncoder().encode(s)];
const bytes = (...parts: Array<number | number[]>) => new Uint8Array(parts.flat());
// A length-delimited field: tag, length, content.
const ld = (field: number, content: number[]) => [(field << 3) | 2, content.length, ...content];
const str = (field: number, s: string) => ld(field, ascii(s));
const mapEntry = (field: number, key: string, value: string) => ld(field, [...str(1, key), ...str(2, value)]);

describe('frames', () => {
  it('answers a ping, empty or not, with the five PONG bytes', () => {
    expect([...encodePong()]).toEqual([0x00, 0x50, 0x4f, 0x4e, 0x47]);
    expect(decodeServerFrame(bytes(1))).toEqual({ type: 'ping' });
    expect(decodeServerFrame(bytes(1, [9, 9, 9]))).toEqual({ type: 'ping' });
  });

  it('encodes the tag removal exactly', () => {
    expect([...encodeSentBody({ key: 'client_remove_tag', timestamp: 0, data: {} })]).toEqual([
      0x03, 0x0a, 0x11, ...ascii('client_remove_tag'),
    ]);
  });

  it('a Message at its defaults is the single byte 0x02 and decodes to zeros and empty texts', () => {
    const frame = encodeMessage({ id: 0, action: '', timestamp: 0 });
    expect([...frame]).toEqual([0x02]);
    expect(decodeServerFrame(frame)).toEqual({
      type: 'message',
      message: { id: 0, action: '', content: '', sender: '', receiver: '', extra: '', title: '', format: '', timestamp: 0 },
    });
  });

  it('keeps 64-bit ids and times as plain numbers', () => {
    const record = {
      id: Number.MAX_SAFE_INTEGER, action: '3', content: '你好', sender: '50', receiver: '1', extra: '2',
      title: '{"name":"Bob"}', format: '0', timestamp: 1_765_000_000_123,
    };
    expect(decodeServerFrame(encodeMessage(record))).toEqual({ type: 'message', message: record });
  });

  it('writes map entries in ascending key order, so the bind carries them in a fixed order', () => {
    const data = { uid: '1', packageName: 'p', osVersion: '102', language: 'zh-CN', deviceName: 'Chrome', deviceId: 'd', channel: 'web', appVersion: '3.2.0' };
    const frame = encodeSentBody({ key: 'client_bind', timestamp: 1_700_000_000_000, data });
    const text = new TextDecoder('latin1').decode(frame);
    const positions = Object.keys(data).map((k) => [k, text.indexOf(k)] as const);
    expect([...positions].sort((a, b) => a[1] - b[1]).map(([k]) => k)).toEqual([
      'appVersion', 'channel', 'deviceId', 'deviceName', 'language', 'osVersion', 'packageName', 'uid',
    ]);
    expect(decodeSentBody(frame)).toEqual({ key: 'client_bind', timestamp: 1_700_000_000_000, data });
  });

  it('decodes a reply, skipping unknown fields and keeping the last of repeated ones', () => {
    const frame = bytes(
      4,
      str(1, 'client_bind'),
      [(9 << 3) | 0, 0x96, 0x01], // unknown varint field 9
      str(2, '500'),
      str(15, 'unknown text'),
      str(2, '200'),
      [(4 << 3) | 0, 0x2a],
      mapEntry(5, 'a', 'old'),
      mapEntry(5, 'b', '2'),
      mapEntry(5, 'a', 'new'),
    );
    expect(decodeServerFrame(frame)).toEqual({
      type: 'reply',
      reply: { key: 'client_bind', code: '200', message: '', timestamp: 42, data: { a: 'new', b: '2' } },
    });
    expect(decodeServerFrame(encodeReply({ key: 'k', code: '200', data: { x: 'y' } }))).toMatchObject({
      reply: { key: 'k', code: '200', data: { x: 'y' } },
    });
  });

  it.each([
    ['type 5', bytes(5, [1, 2])],
    ['type 255', bytes(255)],
    ['a client frame (SENT_BODY)', encodeSentBody({ key: 'client_bind' })],
    ['a client frame (PONG)', encodePong()],
    ['an empty frame', bytes()],
  ])('ignores %s', (_name, frame) => {
    expect(decodeServerFrame(frame)).toEqual({ type: 'ignored' });
  });
});
