// The player serves the Debug Adapter Protocol itself (ambrel --debug PORT): the editor only
// needs to be told where to connect.
const vscode = require("vscode");

function activate(context) {
  context.subscriptions.push(
    vscode.debug.registerDebugAdapterDescriptorFactory("ambrel", {
      createDebugAdapterDescriptor(session) {
        const config = session.configuration;
        return new vscode.DebugAdapterServer(config.port || 4711, config.host || "127.0.0.1");
      },
    })
  );
}

function deactivate() {}

module.exports = { activate, deactivate };
