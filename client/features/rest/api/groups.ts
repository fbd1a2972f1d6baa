// Group endpoints.
import { request } from '../request';

type Id = number | string;
const seg = (v: Id) => encodeURIComponent(String(v));

export const createGroup = (data: { name: string; idList: Id[]; requestId: string }) => request({ url: '/group', method: 'post', data });
export const getGroup = (id: Id) => request({ url: `/group/${seg(id)}`, method: 'get' });
export const dissolveGroup = (id: Id) => request({ url: `/group/${seg(id)}`, method: 'delete' });
export const renameGroup = (id: Id, name: string) => request({ url: `/group/${seg(id)}/name`, method: 'patch', params: { name } });
export const addGroupNotice = (data: { text: string; groupId: Id }) => request({ url: '/group/notice/add', method: 'post', data });
export const inviteMembers = (data: { idList: Id[]; groupId: Id }) => request({ url: '/group/invite', method: 'post', data });
export const quitGroup = (id: Id) => request({ url: `/group/member/quit/${seg(id)}`, method: 'delete' });
export const deleteMembers = (data: { idList: Id[]; groupId: Id }) => request({ url: '/group/member/delete', method: 'post', data });
export const setMemberAlias = (data: { alias: string; groupId: Id }) => request({ url: '/group/member/alias', method: 'post', data });
export const blockGroup = (id: Id) => request({ url: `/group/block/${seg(id)}`, method: 'post' });
export const unblockGroup = (id: Id) => request({ url: `/group/block/${seg(id)}`, method: 'delete' });
export const transferGroup = (id: Id, uid: Id) => request({ url: `/group/transfer/${seg(id)}`, method: 'post', params: { uid } });
