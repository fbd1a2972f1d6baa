import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PeerLink, type PeerLinkEvents } from './peer-link';

/** A stand-in connection that logs what is done to it; `hold` keeps the remote description pending. */
class FakeConnection {
  log: string[] = [];
  remoteDescription: RTCSessionDescriptionInit | null = null;
  onicecandidate: ((e: { candidate: { toJSON(): RTCIceCandidateInit } | null }) => void) | null = null;
  ontrack: ((e: { streams: MediaStream[]; track: MediaStreamTrack }) => void) | null = null;
  hold: Promise<void> | null = null;
  badCandidate = '';

  async createOffer() {
    this.log.push('createOffer');
    return { type: 'offer', sdp: 'local-offer' };
  }
  async createAnswer() {
    this.log.push('createAnswer');
    return { type: 'answer', sdp: 'local-answer' };
  }
  async setLocalDescription(d: RTCSessionDescriptionInit) {
    this.log.push(`local ${d.type}`);
  }
  async setRemoteDescription(d: RTCSessionDescriptionInit) {
    if (this.hold) await this.hold;
    this.log.push(`remote ${d.type} ${d.sdp}`);
    this.remoteDescription = d;
  }
  async addIceCandidate(c: RTCIceCandidateInit) {
    if (c.candidate === this.badCandidate) throw new Error('bad candidate');
    this.log.push(`ice ${c.candidate}`);
  }
  addTrack(track: { id: string }) {
    this.log.push(`track ${track.id}`);
  }
  close() {
    this.log.push('close');
  }
}

const candidate = (name: string): RTCIceCandidateInit => ({ candidate: name, sdpMid: '0' });

function setUp(live = () => true) {
  const pc = new FakeConnection();
  const events = { candidate: vi.fn(), track: vi.fn() } satisfies PeerLinkEvents;
  const link = new PeerLink(live, events, undefined, () => pc as unknown as RTCPeerConnection);
  return { pc, events, link };
}

/** A promise with its resolve function outside. */
function gate() {
  let open!: () => void;
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

describe('PeerLink', () => {
  it('holds candidates that overtake the offer until the remote description is set, then adds them in order', async () => {
    const { pc, link } = setUp();
    const sent: string[] = [];
    void link.addCandidate(candidate('a'));
    void link.addCandidate(candidate('b'));
    const done = link.answer('remote-offer', async (sdp) => void sent.push(sdp));
    void link.addCandidate(candidate('c'));
    await done;
    await link.queue(async () => undefined);
    expect(pc.log).toEqual(['remote offer remote-offer', 'ice a', 'ice b', 'createAnswer', 'local answer', 'ice c']);
    expect(sent).toEqual(['local-answer']);
  });

  it('keeps later work waiting behind a slow step', async () => {
    const { pc, link } = setUp();
    const slow = gate();
    pc.hold = slow.promise;
    void link.offer(async () => undefined);
    void link.accept('remote-answer');
    const last = link.addCandidate(candidate('a'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(pc.log).toEqual(['createOffer', 'local offer']);
    slow.open();
    await last;
    expect(pc.log).toEqual(['createOffer', 'local offer', 'remote answer remote-answer', 'ice a']);
  });

  it('goes on after a failed step and after a candidate that is refused', async () => {
    const { pc, link } = setUp();
    pc.badCandidate = 'bad';
    await link.queue(async () => {
      throw new Error('no media');
    });
    void link.addCandidate(candidate('bad'));
    void link.addCandidate(candidate('good'));
    await link.accept('remote-answer');
    expect(pc.log).toEqual(['remote answer remote-answer', 'ice good']);
    expect(console.warn).toHaveBeenCalledTimes(2);
  });

  it('skips queued work and drops held candidates once closed', async () => {
    const { pc, link } = setUp();
    const slow = gate();
    void link.addCandidate(candidate('held'));
    const running = link.queue(() => slow.promise);
    const skipped = link.accept('remote-answer');
    link.close();
    link.close();
    slow.open();
    await Promise.all([running, skipped]);
    expect(link.isClosed).toBe(true);
    expect(pc.log).toEqual(['close']);
  });

  it('skips work once the call it belongs to has ended', async () => {
    let live = true;
    const { pc, link } = setUp(() => live);
    await link.offer(async () => undefined);
    live = false;
    await link.accept('remote-answer');
    expect(pc.log).toEqual(['createOffer', 'local offer']);
  });

  it('signals local candidates, hands over the peer media and sends every local track', () => {
    const { pc, events, link } = setUp();
    pc.onicecandidate?.({ candidate: { toJSON: () => candidate('local') } });
    pc.onicecandidate?.({ candidate: null });
    expect(events.candidate.mock.calls).toEqual([[candidate('local')]]);
    const stream = { id: 'peer' } as MediaStream;
    pc.ontrack?.({ streams: [stream], track: {} as MediaStreamTrack });
    expect(events.track).toHaveBeenCalledWith(stream);
    link.addStream({ getTracks: () => [{ id: 'mic' }, { id: 'camera' }] } as unknown as MediaStream);
    expect(pc.log).toEqual(['track mic', 'track camera']);
  });
});
