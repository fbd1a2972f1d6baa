import { describe, expect, it } from 'vitest';
import { siteinfo } from '@/config/siteinfo';
import { DEFAULT_AVATAR } from '@/core/view/media-address';
import { installAvatarFallback } from './avatar-fallback';

installAvatarFallback();

function failedLoad(html: string): string {
  document.body.innerHTML = html;
  const img = document.querySelector('img')!;
  img.dispatchEvent(new Event('error'));
  return img.getAttribute('src') ?? '';
}

describe('a picture that fails to load', () => {
  it.each([
    ['a member without an avatar', `${siteinfo.baseUrl}${siteinfo.avatarConst}10005`],
    ['a service account without an icon', `${siteinfo.baseUrl}${siteinfo.micro}3`],
    ['a robot without a logo', `${siteinfo.baseUrl}${siteinfo.robotAcatar}1`],
    ['the user’s own, freshly changed', `${siteinfo.baseUrl}${siteinfo.avatarConst}10001?random=17`],
  ])('becomes the default avatar for %s', (_who, src) => {
    expect(failedLoad(`<div><span><img src="${src}"></span></div>`)).toBe(DEFAULT_AVATAR);
  });

  it('becomes the default avatar where a place marks its picture as one', () => {
    expect(failedLoad('<img data-avatar src="">')).toBe(DEFAULT_AVATAR);
  });

  it.each([
    ['a chat picture', `${siteinfo.baseUrl}${siteinfo.chatImage}a.png`],
    ['a picture from elsewhere', 'http://elsewhere.example/ovix-user-icon/1'],
    ['the default avatar itself', DEFAULT_AVATAR],
  ])('stays as it is for %s', (_what, src) => {
    expect(failedLoad(`<img src="${src}">`)).toBe(src);
  });
});
