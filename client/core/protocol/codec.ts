// Frame codec of the push connection: one type byte, then a protobuf body (or the four heartbeat bytes).
// The .proto is bundled as text at build time and parsed once; nothing is fetched at run time.
import protobuf from 'protobufjs';
import pushProto from '../../../proto/push.proto?raw';

// Ids and times are int64 on the wire; keep them as plain numbers (exact up to 2^53).
protobuf.util.Long = undefined as unknown as typeof protobuf.util.Long;
protobuf.configure();

const root = protobuf.parse(pushProto, { keepCase: true }).root;
const PACKAGE = 'com.harlume.plat.sdk.web.model';
const MessageType = root.lookupType(`${PACKAGE}.Message`);
const SentBodyType = root.lookupType(`${PACKAGE}.SentBody`);
const ReplyBodyType = root.lookupType(`${PACKAGE}.ReplyBody`);

const DATA_HEADER_LENGTH = 1;
const FrameType = { PONG: 0, PING: 1, MESSAGE: 2, SENT_BODY: 3, REPLY_BODY: 4 } as const;
const PONG_BODY = new Uint8Array([0x50, 0x4f, 0x4e, 0x47]);

import type { InboundRecord } from './inbound-record';

export type { InboundRecord };

/** A decoded `Message` frame: the nine fields, all present. */
interface PushedMessage extends InboundRecord {
  id: number;
  content: string;
  sender: string;
  receiver: string;
  extra: string;
  title: string;
  format: string;
  timestamp: number;
}

export interface SentBody {
  key: string;
  timestamp?: number;
  data?: Record<string, string>;
}

/** The server's answer to a request on the push connection: a `ReplyBody` frame. */
export interface ServerReply {
  key: string;
  code: string;
  message: string;
  timestamp: number;
  data: Record<string, string>;
}

type ServerFrame =
  | { type: 'ping' }
  | { type: 'message'; message: PushedMessage }
  | { type: 'reply'; reply: ServerReply }
  | { type: 'ignored' };

function frame(type: number, body: Uint8Array): Uint8Array {
  const out = new Uint8Array(body.length + DATA_HEADER_LENGTH);
  out[0] = type;
  out.set(body, DATA_HEADER_LENGTH);
  return out;
}

const num = (v: unknown) => (v == null ? 0 : Number(v));
const str = (v: unknown) => (v == null ? '' : String(v));

// Map entries go out in ascending key order and defaults are left out, so equal requests give equal bytes.
function sortedMap(data: Record<string, string> | undefined): Record<string, string> | undefined {
  const keys = Object.keys(data ?? {}).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  if (!keys.length) return undefined;
  const out: Record<string, string> = {};
  for (const k of keys) out[k] = String(data![k]);
  return out;
}

export function encodeSentBody(body: SentBody): Uint8Array {
  const msg: Record<string, unknown> = {};
  if (body.key) msg.key = body.key;
  if (body.timestamp) msg.timestamp = body.timestamp;
  const data = sortedMap(body.data);
  if (data) msg.data = data;
  return frame(FrameType.SENT_BODY, SentBodyType.encode(SentBodyType.fromObject(msg)).finish());
}

export function encodePong(): Uint8Array {
  return frame(FrameType.PONG, PONG_BODY);
}

/** Builds a server-side `Message` frame; used by tests and tools that play the server. */
export function encodeMessage(record: Partial<InboundRecord>): Uint8Array {
  const msg = Object.fromEntries(Object.entries(record).filter(([, v]) => v !== undefined && v !== '' && v !== 0));
  return frame(FrameType.MESSAGE, MessageType.encode(MessageType.fromObject(msg)).finish());
}

/** Builds a server-side `ReplyBody` frame; used by tests and tools that play the server. */
export function encodeReply(reply: Partial<ServerReply>): Uint8Array {
  const msg: Record<string, unknown> = Object.fromEntries(
    Object.entries(reply).filter(([k, v]) => k !== 'data' && v !== undefined && v !== '' && v !== 0),
  );
  const data = sortedMap(reply.data);
  if (data) msg.data = data;
  return frame(FrameType.REPLY_BODY, ReplyBodyType.encode(ReplyBodyType.fromObject(msg)).finish());
}

export function decodeSentBody(bytes: Uint8Array): SentBody & { timestamp: number; data: Record<string, string> } {
  const m = SentBodyType.decode(bytes.subarray(DATA_HEADER_LENGTH)) as unknown as Record<string, unknown>;
  return { key: str(m.key), timestamp: num(m.timestamp), data: { ...((m.data as Record<string, string>) ?? {}) } };
}

function toRecord(m: Record<string, unknown>): PushedMessage {
  return {
    id: num(m.id),
    action: str(m.action),
    content: str(m.content),
    sender: str(m.sender),
    receiver: str(m.receiver),
    extra: str(m.extra),
    title: str(m.title),
    format: str(m.format),
    timestamp: num(m.timestamp),
  };
}

/** Parses one frame from the server. Unknown types and client-only types are ignored. */
export function decodeServerFrame(input: ArrayBuffer | Uint8Array): ServerFrame {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  if (bytes.length < DATA_HEADER_LENGTH) return { type: 'ignored' };
  const body = bytes.subarray(DATA_HEADER_LENGTH);
  switch (bytes[0]) {
    case FrameType.PING:
      return { type: 'ping' };
    case FrameType.MESSAGE:
      return { type: 'message', message: toRecord(MessageType.decode(body) as unknown as Record<string, unknown>) };
    case FrameType.REPLY_BODY: {
      const m = ReplyBodyType.decode(body) as unknown as Record<string, unknown>;
      return {
        type: 'reply',
        reply: {
          code: str(m.code),
          key: str(m.key),
          message: str(m.message),
          timestamp: num(m.timestamp),
          data: { ...((m.data as Record<string, string>) ?? {}) },
        },
      };
    }
    default:
      return { type: 'ignored' };
  }
}
