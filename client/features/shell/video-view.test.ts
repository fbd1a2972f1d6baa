// The stand-alone player loads a video and its poster only from our own file server, whatever the query says.
import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import { routeLocationKey } from 'vue-router';
import { siteinfo } from '@/config/siteinfo';
import VideoView from './VideoView.vue';

const own = `${siteinfo.baseUrl}/file/ovix-chat-space/`;

function player(query: Record<string, string>) {
  const w = mount(VideoView, { global: { provide: { [routeLocationKey as symbol]: { query } }, stubs: { NavBar: true } } });
  const video = w.find('video').element as HTMLVideoElement;
  return { src: video.getAttribute('src'), poster: video.getAttribute('poster') };
}

describe('the video page', () => {
  it('plays a video with its poster from our file server', () => {
    expect(player({ videosrc: `${own}v%201.mp4`, imgsrc: `${own}c.jpg` })).toEqual({ src: `${own}v%201.mp4`, poster: `${own}c.jpg` });
  });

  it.each([
    ['another server', 'http://tracker.example/p.jpg'],
    ['our host on another port', siteinfo.baseUrl.replace(/:\d+$/, ':9999') + '/file/ovix-chat-space/c.jpg'],
    ['our server outside its files', `${siteinfo.baseUrl}/api/user/logout`],
    ['a path climbing out of the files', `${siteinfo.baseUrl}/file/../api/x`],
    ['an address relative to the page', '/file/ovix-chat-space/c.jpg'],
    ['a page-made object', 'blob:http://127.0.0.1:8080/1b2c'],
    ['a data picture', 'data:image/png;base64,iVBORw0KGgo='],
    ['a script address', 'javascript:alert(1)'],
    ['credentials before our host', `http://user:pw@${siteinfo.baseUrl.replace(/^https?:\/\//, '')}/file/a/b.jpg`],
    ['our host as someone else\'s user name', `http://${siteinfo.baseUrl.replace(/^https?:\/\//, '')}@evil.example/file/a/b.jpg`],
  ])('loads nothing from %s', (_what, address) => {
    expect(player({ videosrc: address, imgsrc: address })).toEqual({ src: null, poster: null });
  });
});
