// The speaking meter of one stream: the loudest sample of each 4096-sample buffer; a participant speaks while
// floor(loudest × 100) is above 1. Returns the function that stops it.
let context: AudioContext | null = null;

export function speakingMeter(stream: MediaStream, report: (speaking: boolean) => void): () => void {
  if (!stream.getAudioTracks().length || typeof AudioContext === 'undefined') return () => undefined;
  try {
    context ??= new AudioContext();
    const source = context.createMediaStreamSource(stream);
    const node = context.createScriptProcessor(4096, 1, 1);
    let last = false;
    node.onaudioprocess = (e) => {
      let loudest = 0;
      for (const sample of e.inputBuffer.getChannelData(0)) loudest = Math.max(loudest, sample);
      const speaking = Math.floor(loudest * 100) > 1;
      if (speaking !== last) report((last = speaking));
    };
    source.connect(node);
    node.connect(context.destination);
    return () => {
      node.onaudioprocess = null;
      source.disconnect();
      node.disconnect();
    };
  } catch (error) {
    console.warn('音量检测不可用', error);
    return () => undefined;
  }
}
