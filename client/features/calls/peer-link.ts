// One peer connection of a call, one-to-one or in a group. Signalling requests travel side by side, so what
// arrives from the peer can overtake what it depends on: the work on a connection runs strictly in order, and
// candidates are held until the remote description they belong to is set.

export interface PeerLinkEvents {
  /** A local candidate to signal to the peer. */
  candidate(candidate: RTCIceCandidateInit): void;
  /** Media from the peer. */
  track(stream: MediaStream): void;
}

type PeerJob = (pc: RTCPeerConnection) => Promise<unknown>;

type ConnectionFactory = (config?: RTCConfiguration) => RTCPeerConnection;

const newConnection: ConnectionFactory = (config) => new RTCPeerConnection(config);

export class PeerLink {
  private readonly pc: RTCPeerConnection;
  private work: Promise<unknown> = Promise.resolve();
  private held: RTCIceCandidateInit[] = [];
  private closed = false;

  /**
   * `live` tells whether the call this link belongs to still wants its work done; a job queued while it was
   * live is skipped once it no longer is.
   */
  constructor(
    private readonly live: () => boolean,
    events: PeerLinkEvents,
    config?: RTCConfiguration,
    connect: ConnectionFactory = newConnection,
  ) {
    this.pc = connect(config);
    this.pc.onicecandidate = (e) => {
      if (e.candidate) events.candidate(e.candidate.toJSON());
    };
    this.pc.ontrack = (e) => events.track(e.streams[0] ?? new MediaStream([e.track]));
  }

  get isClosed(): boolean {
    return this.closed;
  }

  /** Runs `job` after all work queued before it; a failed job is logged and the work goes on. */
  queue(job: PeerJob): Promise<void> {
    const next = this.work
      .then(() => (this.closed || !this.live() ? undefined : job(this.pc)))
      .then(
        () => undefined,
        (error) => console.warn('通话连接失败', error),
      );
    this.work = next;
    return next;
  }

  /** Sends every track of `stream` to the peer. */
  addStream(stream: MediaStream): void {
    stream.getTracks().forEach((t) => this.pc.addTrack(t, stream));
  }

  /** Makes the offer and hands its SDP to `send`. */
  offer(send: (sdp: string) => Promise<unknown>): Promise<void> {
    return this.queue(async (pc) => {
      const offer = await pc.createOffer();
      await pc.setLocalDescription(offer);
      await send(offer.sdp ?? '');
    });
  }

  /** Takes the peer's offer and hands the answer's SDP to `send`. */
  answer(offerSdp: string, send: (sdp: string) => Promise<unknown>): Promise<void> {
    return this.queue(async (pc) => {
      await pc.setRemoteDescription({ type: 'offer', sdp: offerSdp });
      await this.flush(pc);
      const answer = await pc.createAnswer();
      await pc.setLocalDescription(answer);
      await send(answer.sdp ?? '');
    });
  }

  /** Takes the peer's answer to this side's offer. */
  accept(answerSdp: string): Promise<void> {
    return this.queue(async (pc) => {
      await pc.setRemoteDescription({ type: 'answer', sdp: answerSdp });
      await this.flush(pc);
    });
  }

  /** A candidate from the peer, held until the remote description is set. */
  addCandidate(candidate: RTCIceCandidateInit): Promise<void> {
    return this.queue(async (pc) => {
      this.held.push(candidate);
      if (pc.remoteDescription) await this.flush(pc);
    });
  }

  /** Ends the connection; work still queued is skipped. Closing twice does nothing more. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.held = [];
    this.pc.close();
  }

  private async flush(pc: RTCPeerConnection): Promise<void> {
    // One bad candidate must not cost the others.
    for (const c of this.held.splice(0)) await pc.addIceCandidate(c).catch((e) => console.warn('ICE 候选添加失败', e));
  }
}
