// Users, friends, do-not-disturb and moment visibility rules.
import { request } from '../request';

type Id = number | string;
const seg = (v: Id) => encodeURIComponent(String(v));

export const FindUser = (digits: string) => request({ url: `/user/find/+86${seg(digits)}`, method: 'get' });
// The request text goes in encoded: unencoded, an "&" or "#" in it would cut the message short.
export const applyFriend = (uid: Id, message: string) =>
  request({ url: `/friend/apply/${seg(uid)}?message=${encodeURIComponent(message)}`, method: 'post' });
export const agreeFriend = (data: { uid: Id; alias?: string }) => request({ url: '/friend/accept', method: 'post', data });
export const deleteFriend = (uid: Id) => request({ url: `/friend/${seg(uid)}`, method: 'delete' });
export const setFalias = (data: { uid: Id; alias: string }) => request({ url: '/friend/alias', method: 'post', data });
export const setUserDisturb = (params: { targetId: Id; type: number }) =>
  request({ url: '/notification/silent', method: 'post', params });
export const deleteUserDisturb = (params: { targetId: Id; type: number }) =>
  request({ url: '/notification/silent', method: 'delete', params });
export const setPermissionTargetId = (uid: Id, type: Id, on: boolean) =>
  request({ url: `/moment/rule/${seg(uid)}/${seg(type)}`, method: on ? 'post' : 'delete' });
export const getUserInfo = (uid: Id) => request({ url: `/user/${seg(uid)}`, method: 'get' });
export const getGallery = (uid: Id) => request({ url: `/moment/gallery/${seg(uid)}`, method: 'get' });
