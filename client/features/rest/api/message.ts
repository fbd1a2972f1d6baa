// Message endpoints: sending, recall, typing, history, offline list, acknowledgements and read reports.
import { request } from '../request';
import type { InboundRecord } from '@/core/protocol/inbound-record';

const enc = encodeURIComponent;

export const sendMsg = (data: object) => request({ url: '/message', method: 'post', data });
export const sendGroupMsg = (data: object) => request({ url: '/message/group', method: 'post', data });
export const messageForward = (data: object) => request({ url: '/message/forward', method: 'post', data });
export const revokeMsg = (id: number | string, action: string) =>
  request({ url: `/message/revoke/${enc(String(id))}?action=${enc(action)}`, method: 'delete' });
export const entering = (uid: number | string) => request({ url: '/message/typing', method: 'post', params: { uid } });
export const lookupOffline = () => request<InboundRecord[]>({ url: '/message/lookup/offline', method: 'get' });
export const lookupP2p = (params: { id: number | string; fromId?: number }) =>
  request({ url: '/message/lookup/p2p', method: 'get', params });
export const lookupGroup = (params: { id: number | string; fromId?: number }) =>
  request({ url: '/message/lookup/group', method: 'get', params });
export const receiveMessage = (id: number | string, action: string) =>
  request({ url: `/message/receive/${enc(String(id))}?action=${enc(action)}`, method: 'post' });
export const receiveAll = () => request({ url: '/message/receive/all', method: 'post' });
export const readMessages = (data: { idList: number[]; uid: number | string }) =>
  request({ url: '/message/read', method: 'post', data });
export const readGroupMessages = (data: { content: Record<string, number[]>; groupId: number | string }) =>
  request({ url: '/message/read/group', method: 'post', data });
