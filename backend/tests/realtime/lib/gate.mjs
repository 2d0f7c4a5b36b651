// A TCP pass-through to the backend whose door can be shut: while shut, open
// connections are cut and new ones dropped, as when the backend is away.
import net from 'node:net';

export function startGate(targetPort) {
  const sockets = new Set();
  let shut = false;
  const server = net.createServer((client) => {
    if (shut) return client.destroy();
    const upstream = net.connect(targetPort, '127.0.0.1');
    client.setNoDelay(true);
    upstream.setNoDelay(true);
    for (const socket of [client, upstream]) {
      sockets.add(socket);
      socket.on('close', () => sockets.delete(socket));
      socket.on('error', () => {});
    }
    client.pipe(upstream).pipe(client);
    client.on('close', () => upstream.destroy());
    upstream.on('close', () => client.destroy());
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        shut() {
          shut = true;
          for (const socket of sockets) socket.destroy();
        },
        open() {
          shut = false;
        },
        close: () => new Promise((done) => {
          for (const socket of sockets) socket.destroy();
          server.close(done);
        }),
      }),
    );
  });
}
